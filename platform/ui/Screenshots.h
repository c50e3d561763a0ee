#pragma once
// A demo aid: while it runs, each of the library's forms is saved once as a PNG picture when it
// first shows. On the offscreen platform, where nobody could close it, a form shown modally is
// then closed with Cancel, so that a demo run without a display comes to its end.

#include <QString>

namespace ui {

// Pictures go to `folder` (made when missing) as NN-<form name>.png, in the order shown.
void startScreenshots(const QString &folder);
void stopScreenshots();

} // namespace ui
