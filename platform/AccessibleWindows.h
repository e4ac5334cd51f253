// SPDX-License-Identifier: MIT
#pragma once

namespace orvane {

// Screen readers find a window's title by its role. Qt gives dialogs and main
// windows theirs, but presents a window made from a plain QWidget (as both of
// ours are) as an anonymous filler; this makes such windows windows.
void installAccessibleWindows();

} // namespace orvane
