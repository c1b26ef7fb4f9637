/*
 * Writes the dialog file and the sound bank that goes with it. The two are tied by sound name, so
 * a name used in a dialog must also be in the bank's list.
 */
#include "sample_dialogs.h"

#include <cstdint>
#include <vector>

#include "dlg_writer.h"
#include "sndtrig_writer.h"
#include "wav_writer.h"
#include "write_bytes.h"

namespace fixtures {

bool sample_AddDialogs(const std::string& folder) {
    const std::vector<DlgSpec> dialogs = {
        {"dlg001", {{"radio_move", "dlg001_1", 220, 0, {0, 0, 0}}, {"radio_hold", "dlg001_2", 220, 5, {0, 0, 0}}}},
        {"dlg002", {{"radio_done", "dlg002_3", 255, 2, {0, 0, 0}}}},
    };
    SndTrigBankSpec bank;
    bank.newer = false;
    uint8_t id = 1;
    for (const char* name : {"radio_move", "radio_hold", "radio_done"}) {
        std::vector<int16_t> tone(11025);
        // A square wave that flips every 20 + id * 4 samples: id 1 flips every 24, about 459 Hz at
        // 22050 samples a second, and higher ids sound lower.
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i / (20 + id * 4)) % 2 ? 3000 : -3000);
        bank.sounds.push_back({name, id++, "", wavPcm16(tone, 1, 22050)});
    }
    return writeBytes(folder + "/sample.dlg", dlgFile(dialogs)) &&
           writeBytes(folder + "/sample.lwf", sndtrigBank(bank));
}

}  // namespace fixtures
