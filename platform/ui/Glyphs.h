#pragma once
// The library's own button and dialog pictures, drawn in code: a desktop without an icon theme
// (or with one that lacks a name) still shows every button's picture.

#include <QIcon>

namespace ui {

enum class Glyph {
    Details,         // a list under a magnifier: open the details of the current row
    Delete,          // a red cross: remove the current row
    File,            // a page with a folded corner: open a file
    SelectAll,       // a ticked box
    DeselectAll,     // an empty box
    InvertSelection, // a ticked and an empty box under a turning arrow
    Save,            // a disk: save or export
    Close,           // a door with an arrow: leave the form
    Print,           // a printer
    Warning,         // a yellow triangle with an exclamation mark
    Ok,              // a green circle with a tick
};

// The picture at 16, 24, 32 and 48 pixels; the disabled look is Qt's greyed copy.
QIcon glyph(Glyph g);

} // namespace ui
