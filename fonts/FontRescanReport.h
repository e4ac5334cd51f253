// SPDX-License-Identifier: MIT
#pragma once

// What orvane-font-rescan tells the browser, shared by both: the rescan
// program writes it, the installed fonts read it. Plain C++ and fontconfig
// only, since the rescan program links nothing else.
//
// The report is a run of records on the rescan program's standard output,
// each field ended by a NUL byte; a record starts with its type:
//
//   D dir          a font folder, in fontconfig's order (subfolders included)
//   U dir          a folder left without a valid cache (missing, unreadable, or
//                  no cache could be written); its fonts follow as P records
//   P pattern      a font of such a folder, as FcNameUnparse writes it
//   R file index   a cached font that the configuration's rules turn away

#include <fontconfig/fontconfig.h>

#include <string>

namespace orvane::rescanreport {

inline constexpr char folderRecord = 'D';
inline constexpr char uncachedRecord = 'U';
inline constexpr char patternRecord = 'P';
inline constexpr char rejectedRecord = 'R';

// A face as fontconfig names it: its file and its index in the file, with a
// NUL between them (which no path holds). Empty for a pattern without a file.
inline std::string faceKey(const char *file, const char *index)
{
    std::string key(file);
    key += '\0';
    key += index;
    return key;
}

inline std::string faceKey(FcPattern *font)
{
    FcChar8 *file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::string();
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return faceKey(reinterpret_cast<const char *>(file), std::to_string(index).c_str());
}

} // namespace orvane::rescanreport
