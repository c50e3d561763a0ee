#pragma once
// What both writers share: how a cell value is classified and how wide a column is.

#include "office/Spreadsheet.h"

namespace office::detail {

enum class CellKind { Empty, Number, Date, Text };

CellKind kindOf(const QVariant &v);
double numberOf(const QVariant &v); // Number or Date: the value or the day serial
inline constexpr int kMaxCellText = 32767;
QString textOf(const QVariant &v); // cut to kMaxCellText

// The sheet's name as both formats accept it: without []:*?/\\ and outer apostrophes, at most
// 31 characters, "Sheet1" when nothing is left.
QString sheetName(const Sheet &sheet);

// Width in characters: the column's own, else fitted to the caption and the first rows' texts.
double columnWidth(const Sheet &sheet, int column);
// The width a file stores for a column of `chars` characters: the characters at 7 pixels each
// and the cell's 5 pixels of padding, in 1/256 of a character, as libxlsxwriter stores it in an
// XLSX file (so both formats open with the same widths).
double storedColumnWidth(double chars);

// Excel's default format for dates when the column has none.
inline constexpr auto kDefaultDateFormat = "dd/mm/yyyy";

} // namespace office::detail
