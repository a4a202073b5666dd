// The word board's block list as a file could hold it: any bytes through the reader, then the
// list it gives enforced on a board with letters on it. Lines must come back non-empty, without
// line ends or outer spaces, and the guard must keep every card a glyph.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapWordFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace MirelumeApp;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> list = SplitFlapWordFilter::loadBlocklist(text);
    for (const std::string& line : list) {
        if (line.empty() || line.front() == ' ' || line.back() == ' ' || line.front() == '\t') std::abort();
        if (line.find_first_of("\n\r\v\f") != std::string::npos) std::abort();
    }
    SplitFlapBoard board(static_cast<std::int64_t>(size), &list);
    for (std::size_t i = 0; i < board.cur().size(); ++i)
        board.setCard(static_cast<std::int64_t>(i), static_cast<int>(i < size ? data[i] : i), 0);
    for (int frame = 0; frame < 3; ++frame) {
        board.guardTransit();
        board.step(1.0f / 60.0f);
    }
    for (const int g : board.cur())
        if (g < 0 || g >= SplitFlapBoard::glyphCount) std::abort();
    return 0;
}
