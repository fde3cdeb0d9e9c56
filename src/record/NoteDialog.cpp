#include "NoteDialog.h"

#include "NoteAuthor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gl::record {

NoteDialog::NoteDialog(const QString &episode, const QString &proposedCause, const std::optional<Note> &current,
                       const evidence::Translate &tr, QWidget *parent)
    : QDialog(parent), current_(current ? current->id : 0), tr_(tr)
{
    const auto t = [&tr](const char *italian) { return evidence::translated(tr, italian); };
    setObjectName(QStringLiteral("FRM_Nota"));
    setWindowTitle(t("Nota sull'episodio"));
    auto *v = new QVBoxLayout(this);
    lbEpisodio = new QLabel(episode, this);
    lbEpisodio->setObjectName(QStringLiteral("lbEpisodio"));
    lbEpisodio->setTextFormat(Qt::PlainText); // kinds, times and the device's texts: never markup
    lbEpisodio->setWordWrap(true);
    v->addWidget(lbEpisodio);

    auto *form = new QFormLayout;
    edCausa = new QPlainTextEdit(this);
    edCausa->setObjectName(QStringLiteral("edCausa"));
    edAzione = new QPlainTextEdit(this);
    edAzione->setObjectName(QStringLiteral("edAzione"));
    for (QPlainTextEdit *e : {edCausa, edAzione}) {
        e->setTabChangesFocus(true);
        e->setFixedHeight(e->fontMetrics().lineSpacing() * 4 + 12);
    }
    cbDecisione = new QComboBox(this);
    cbDecisione->setObjectName(QStringLiteral("cbDecisione"));
    cbDecisione->addItem(t("nessuna"), int(Decision::None));
    for (const Decision d : {Decision::Released, Decision::Discarded, Decision::Pending})
        cbDecisione->addItem(t(decisionLabel(d).toUtf8().constData()), int(d));
    edAutore = new QLineEdit(this);
    edAutore->setObjectName(QStringLiteral("edAutore"));
    form->addRow(t("Causa"), edCausa);
    form->addRow(t("Azione correttiva"), edAzione);
    form->addRow(t("Decisione sul prodotto"), cbDecisione);
    form->addRow(t("Annotato da"), edAutore);
    v->addLayout(form);
    if (current) {
        chRitira = new QCheckBox(t("Ritira la nota in vigore"), this);
        chRitira->setObjectName(QStringLiteral("chRitira"));
        v->addWidget(chRitira);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Ok)->setText(t("Salva"));
    buttons->button(QDialogButtonBox::Cancel)->setText(t("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);

    // A change starts from the note in force; a first note from the episode's context.
    if (current) {
        edCausa->setPlainText(current->cause);
        edAzione->setPlainText(current->action);
        cbDecisione->setCurrentIndex(cbDecisione->findData(int(current->decision)));
    } else {
        edCausa->setPlainText(proposedCause);
    }
    edAutore->setText(rememberedAuthor());
    resize(480, sizeHint().height());
}

NewNote NoteDialog::note() const
{
    NewNote n;
    n.cause = edCausa->toPlainText().trimmed();
    n.action = edAzione->toPlainText().trimmed();
    n.decision = Decision(cbDecisione->currentData().toInt());
    n.by = edAutore->text().trimmed();
    n.withdraw = chRitira && chRitira->isChecked();
    n.supersedes = current_;
    return n;
}

void NoteDialog::accept()
{
    // A note without a name says nothing about who stands behind it.
    if (edAutore->text().trimmed().isEmpty()) {
        edAutore->setFocus();
        edAutore->setPlaceholderText(tr_ ? tr_(QStringLiteral("Nome obbligatorio"))
                                         : QStringLiteral("Nome obbligatorio"));
        return;
    }
    rememberAuthor(edAutore->text());
    QDialog::accept();
}

} // namespace gl::record
