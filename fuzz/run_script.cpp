// Scripted-run reader: any text either parses into steps whose values lie in their ranges, or is
// refused with a reason that names its line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/run_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<RunScriptStep> steps;
    std::string error;
    const bool ok = runscript_Parse(reinterpret_cast<const char*>(data), size, &steps, &error);
    if (ok != error.empty() || (!ok && error.compare(0, 5, "line ") != 0)) std::abort();
    for (const RunScriptStep& s : steps) {
        const bool bad =
            (s.op == RUNSCRIPT_CLICK && (s.a < 0 || s.a > 8191 || s.b < 0 || s.b > 8191)) ||
            (s.op == RUNSCRIPT_KEY && (s.a < 1 || s.a > 255)) ||
            (s.op == RUNSCRIPT_FRAMES && (s.a < 1 || s.a > kRunScriptMaxWait)) ||
            ((s.op == RUNSCRIPT_SCREEN || s.op == RUNSCRIPT_STATE) && (s.name.empty() || s.name.size() > 31));
        if (bad || s.line < 1) std::abort();
    }
    return 0;
}
