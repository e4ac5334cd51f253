// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace orvane {

// The layout's face for captions is a small face of another platform, drawn
// here in a stand-in that may be wider (a family with its metrics is not
// installed everywhere). A caption placed beside another control would then
// run under it, and a button's caption past its edges. The window's font is
// made smaller, a pixel at a time, until every caption in the window's font
// has the room its place gives it: a label ends before the next control to
// its right, a button's caption fits inside the button.
void makeRoomForCaptions(QWidget *window);

} // namespace orvane
