// The sample texts of the command map: section "Cmap" (tab headings, buttons, settings lines) and
// section "TeamOrders" (the order-light texts), for the sample data's "gametext.bin".
#pragma once

#include <vector>

#include "textbank_writer.h"

namespace fixtures {

std::vector<TextBankSection> cmapTextSections();

}  // namespace fixtures
