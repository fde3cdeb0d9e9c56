#pragma once
// "Annota...": the dialog that writes a note about one episode: cause
// (proposed from the episode's context when there is one), corrective
// action, decision about the product, and the name of who writes it
// (remembered per user). With a note in force it starts from that note, and
// can withdraw it.
#include "EpisodeNotes.h"
#include "EpisodeKinds.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace gl::record {

class NoteDialog : public QDialog {
    Q_OBJECT
public:
    // `episode` describes the episode in one line; `proposedCause` fills the
    // cause of a first note; `current` is the note in force.
    NoteDialog(const QString &episode, const QString &proposedCause, const std::optional<Note> &current,
               const evidence::Translate &tr, QWidget *parent = nullptr);

    // What the user typed, for NoteStore::add (the key is the caller's).
    NewNote note() const;

    QLabel *lbEpisodio = nullptr;
    QPlainTextEdit *edCausa = nullptr;
    QPlainTextEdit *edAzione = nullptr;
    QComboBox *cbDecisione = nullptr; // data: the Decision
    QLineEdit *edAutore = nullptr;
    QCheckBox *chRitira = nullptr; // only with a note in force

    void accept() override; // refuses without a name

private:
    int64_t current_ = 0;
    evidence::Translate tr_;
};

} // namespace gl::record
