#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// What the owner's words leave in the open shop folder when they are cut
// off part-way (killed, a power cut), one line each with what to do:
//   .NAME.DIGITS       a part-written record file or export, NAME unchanged
//   partial-tillbok-*  a backup made in the shop folder, never whole
//   repairing-*        a repair's copies, made before it changed any file
//   repaired-*         one empty, or whose copies were cut short
//   restoring-*        a restore's copies of the backup, card details too
//   replaced-*         one empty, which undoes no restore
// A repaired-... folder counts only when the shop's own files still hold
// every byte it holds and one of `disagreeing` (the record files the
// running totals check would mend) is cut short in it: the repair never
// got to replace them. Reads names, and the repaired folders' files in
// blocks; changes nothing. Throws ToolError when the folder cannot be read.
std::vector<std::string> FindLeftovers(int shop_folder,
                                       const std::vector<std::string_view>& disagreeing);

}  // namespace tillbok
