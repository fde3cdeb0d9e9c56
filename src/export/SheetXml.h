#pragma once
// A worksheet's rows as XML text, byte for byte as libxlsxwriter writes them
// in constant-memory mode (inline strings, no row spans, numbers as "%.16G"),
// so a sheet built here in pieces on several threads reads exactly as one the
// library wrote cell by cell.
#include <QString>
#include <cstdint>
#include <string>

namespace gl::views {

class SheetXml {
public:
    explicit SheetXml(std::string &out) : out_(out) {}

    // <row r="N"> with N one-based; every row that holds a cell needs one, closed by endRow().
    void beginRow(uint32_t row);
    void endRow() { out_ += "</row>"; }
    // Cells of the open row; `col` zero-based, `style` the format's index (0: none).
    void number(uint32_t row, uint16_t col, double v, int32_t style);
    // An inline string from UTF-8 that is not empty (see textTooLong).
    void text(uint32_t row, uint16_t col, const QByteArray &utf8, int32_t style);

    // The library refuses strings over this many characters.
    static bool textTooLong(const QByteArray &utf8);

    // "A1", "AB12": the cell's name as the sheet's references spell it.
    static void appendCellName(std::string &out, uint32_t row, uint16_t col);
    // "%.16G" of a finite value.
    static void appendNumber(std::string &out, double v);

private:
    void cellStart(uint32_t row, uint16_t col, int32_t style);
    std::string &out_;
};

} // namespace gl::views
