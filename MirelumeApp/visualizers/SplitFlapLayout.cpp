// How the word board picks a passage and lays it out: which passage comes next, the lines and the
// rows they stand on, their indents, the reveal order and the attribution on the bottom row. Every
// choice follows from the passage index and the board's size, so a board replays the same way.
#include <algorithm>
#include <cstdint>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/SplitFlapCorpus.h"
#include "visualizers/SplitFlapWordFilter.h"

namespace MirelumeApp {
namespace {

// The pieces are views into `text`, so that text must outlive the result. An empty stretch between
// two spaces yields no word, which means leading, trailing or doubled spaces are harmless.
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        // After the last word find returns npos; the min turns that into the text's end, so the
        // final word is kept and the next `i` ends the loop.
        const std::size_t end = std::min(text.find(' ', i), text.size());
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// Lines as word ranges [first, last) of a greedy wrap at width W.
std::vector<std::pair<std::size_t, std::size_t>> wrap(const std::vector<std::string_view>& words,
                                                      std::size_t width) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t first = 0, length = 0;
    // The first word of a line is accepted whatever its length, so a word wider than `width` gets
    // a line of its own that overruns it. layOut rules that out by never wrapping narrower than
    // the longest word.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t with = i == first ? words[i].size() : length + 1 + words[i].size();
        if (i == first || with <= width) {
            length = with;
        } else {
            lines.emplace_back(first, i);
            first = i;
            length = words[i].size();
        }
    }
    if (first < words.size()) lines.emplace_back(first, words.size());
    return lines;
}

// In C++ the remainder keeps the sign of the dividend, hence the second step: -1 gives -1, then
// 369, the last passage.
std::int64_t corpusIndex(std::int64_t i) {
    return ((i % SplitFlapCorpus::count) + SplitFlapCorpus::count) % SplitFlapCorpus::count;
}

} // namespace

// One column per row is left out of the count. With 21 columns, 8 rows and a reserve of 1 at each
// end this is 6 × 20 = 120 characters. It is only a first test: a text within it can still fail in
// layOut, because wrapping wastes the ends of lines.
std::int64_t SplitFlapBoard::capacity() const {
    const int avail = usableRows();
    return avail >= 1 ? static_cast<std::int64_t>(avail) * std::max(cols_ - 1, 1) : 0;
}

void SplitFlapBoard::choosePassage() {
    if (capacity() < SplitFlapCorpus::shortestPassage()) {
        chooseWord();
        return;
    }
    wordMode_ = false;
    // The first pass skips passages with the same attribution as the last one shown; the second
    // accepts them. The index is not rewound in between, so the second pass looks at further
    // passages instead of repeating the first 24.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 24; ++i) {
            // The stride grows with each try: from index 0 the candidates are 7, 15, 24 and so on.
            // The member must be set before layOut runs, since layOut takes its row gap, indents,
            // shuffle and attribution from it.
            passageIndex_ = corpusIndex(passageIndex_ + 7 + i);
            const std::string_view attribution = SplitFlapCorpus::attribution(passageIndex_);
            if (pass == 0 && attribution == lastAttribution_) continue;
            const std::string_view text = SplitFlapCorpus::passage(passageIndex_);
            if (static_cast<std::int64_t>(text.size()) > capacity()) continue;
            auto list = layOut(wordsOf(text));
            if (!list) continue;
            letters_ = std::move(*list);
            revealed_ = 0;
            holdTimer_ = 0.0f;
            lastAttribution_ = std::string(attribution);
            return;
        }
    }
    letters_.clear();
}

void SplitFlapBoard::showPassage(std::int64_t index) {
    passageIndex_ = corpusIndex(index);
    const std::string_view text = SplitFlapCorpus::passage(passageIndex_);
    if (capacity() < SplitFlapCorpus::shortestPassage() ||
        static_cast<std::int64_t>(text.size()) > capacity()) {
        // The search goes on from the index just asked for, so the replacement also depends on
        // that index alone and on the board's state.
        choosePassage();
        return;
    }
    wordMode_ = false;
    auto list = layOut(wordsOf(text));
    if (!list) {
        choosePassage();
        return;
    }
    letters_ = std::move(*list);
    revealed_ = 0;
    holdTimer_ = 0.0f;
    lastAttribution_ = std::string(SplitFlapCorpus::attribution(passageIndex_));
}

std::optional<std::string> SplitFlapBoard::fallbackWord(std::string_view passage, int columns) {
    const auto& excluded = SplitFlapWordFilter::fallbackWordExclusions();
    std::optional<std::string_view> best;
    for (const std::string_view word : wordsOf(passage)) {
        if (static_cast<std::int64_t>(word.size()) > columns || excluded.count(word)) continue;
        // The strict comparison lets the earliest of several equally long words win.
        if (!best || word.size() > best->size()) best = word;
    }
    if (!best) return std::nullopt;
    return std::string(*best);
}

void SplitFlapBoard::chooseWord() {
    wordMode_ = true;
    wordCells_.clear();
    const int avail = usableRows();
    if (avail <= 0) {
        letters_.clear();
        return;
    }
    // The middle usable row: with a top reserve of 1 and 6 usable rows it is row 4.
    const std::int64_t row = topReserve_ + avail / 2;
    for (int g = 0; g < 40; ++g) {
        passageIndex_ = corpusIndex(passageIndex_ + 7 + g);
        const auto word = fallbackWord(SplitFlapCorpus::passage(passageIndex_), cols_);
        if (!word) continue;
        // Centres the word, with an odd spare column going to the right: 5 letters on 21 columns
        // begin at column 8.
        const std::int64_t start =
            std::max<std::int64_t>(0, (cols_ - static_cast<std::int64_t>(word->size())) / 2);
        std::vector<Letter> list;
        for (std::size_t e = 0; e < word->size(); ++e) {
            const auto glyph = glyphOf((*word)[e]);
            const std::int64_t column = start + static_cast<std::int64_t>(e);
            if (column < cols_ && glyph) list.push_back({row * cols_ + column, *glyph});
        }
        if (!list.empty()) {
            letters_ = std::move(list);
            revealed_ = 0;
            holdTimer_ = 0.0f;
            return;
        }
    }
    letters_.clear();
}

std::optional<std::vector<SplitFlapBoard::Letter>>
SplitFlapBoard::layOut(const std::vector<std::string_view>& words) {
    const int avail = usableRows();
    if (avail < 1) return std::nullopt;
    std::size_t longest = 1, letterCount = 0;
    if (!words.empty()) longest = 0;
    for (const auto w : words) {
        longest = std::max(longest, w.size());
        letterCount += w.size();
    }
    if (words.empty()) longest = 1;
    const std::size_t spaces = words.empty() ? 0 : words.size() - 1;
    // Aims at about nine characters a line, rounded up, and at least two lines: 40 characters give
    // 48 / 9 = 5.
    const auto goalLines =
        std::max<std::int64_t>(2, static_cast<std::int64_t>((letterCount + spaces + 8) / 9));
    // Odd passages aim one row lower than even ones, which leaves a spare row where a passage
    // would otherwise fill the board. The goal only stops the search; the hard limit on lines is
    // `avail`.
    const std::int64_t room = (passageIndex_ % 2 != 0) ? avail - 1 : avail;
    const std::int64_t goal = room < 2 ? 2 : std::min(goalLines, room);

    std::vector<std::pair<std::size_t, std::size_t>> best;
    if (longest <= static_cast<std::size_t>(cols_)) {
        // Starts at full width and narrows until the goal is met or the lines outgrow the rows.
        // Only a higher line count replaces `best`, so the widest wrap giving that count is kept.
        // The test for width 0 stops the unsigned counter from wrapping round.
        for (std::size_t width = static_cast<std::size_t>(cols_); width >= longest; --width) {
            auto lines = wrap(words, width);
            if (lines.size() > static_cast<std::size_t>(avail)) break;
            if (lines.size() > best.size()) best = std::move(lines);
            if (static_cast<std::int64_t>(best.size()) >= goal || width == 0) break;
        }
    }
    if (best.empty()) return std::nullopt;

    // Cleared only once a wrap has been found, so a failed call leaves the previous passage's word
    // cells as they were.
    wordCells_.clear();
    const auto n = static_cast<std::int64_t>(best.size());
    const std::int64_t spare = avail - n;
    std::int64_t gap = -1;
    if (n < avail) {
        // All spare rows go in as one block before line `gap`, which lies between 1 and n - 1 when
        // there are two lines or more, so the first line stands at the top and the last at the
        // bottom. For passage 10 with 4 lines on 6 rows, 170 % 3 + 1 = 3: three lines, two blank
        // rows, then the last line.
        const std::int64_t d = n >= 3 ? n - 1 : 1;
        const std::uint64_t product = static_cast<std::uint64_t>(passageIndex_) * 17u;
        const auto signedProduct = static_cast<std::int64_t>(product);
        const std::uint64_t magnitude = signedProduct < 0 ? 0 - product : product;
        gap = static_cast<std::int64_t>(magnitude % static_cast<std::uint64_t>(d)) + 1;
    }

    std::vector<Letter> list;
    list.reserve(letterCount);
    for (std::int64_t k = 0; k < n; ++k) {
        const auto [first, last] = best[static_cast<std::size_t>(k)];
        const std::int64_t row = topReserve_ + k + (k >= gap && gap >= 0 ? spare : 0);
        std::int64_t used = static_cast<std::int64_t>(last - first) - 1;
        for (std::size_t w = first; w < last; ++w) used += static_cast<std::int64_t>(words[w].size());
        const std::int64_t free = cols_ - used;
        std::int64_t column = 0;
        if (free > 0) {
            // 64-bit signed wrap-around, done in unsigned arithmetic where it is defined.
            const std::uint64_t a = static_cast<std::uint64_t>(k) * 2654435761u;
            const std::uint64_t b = static_cast<std::uint64_t>(passageIndex_) * 40503u;
            const std::uint64_t h = a ^ b;
            const std::uint64_t magnitude = static_cast<std::int64_t>(h) < 0 ? 0 - h : h;
            column = static_cast<std::int64_t>((magnitude / 977u) % static_cast<std::uint64_t>(free + 1));
        }
        for (std::size_t w = first; w < last; ++w) {
            std::vector<std::int64_t> cells;
            for (const char ch : words[w]) {
                const auto glyph = glyphOf(ch);
                if (column < cols_ && glyph) {
                    list.push_back({row * cols_ + column, *glyph});
                    cells.push_back(row * cols_ + column);
                }
                // A character without a glyph still takes up its column, so the letters after it
                // keep their places.
                ++column;
            }
            // Every word gets an entry, even one with no cells, so an index into wordCells_
            // matches the word's position in the passage.
            wordCells_.push_back(std::move(cells));
            ++column;
        }
    }

    if (list.size() >= 2) {
        // The shuffle's seed comes from the passage index, so the order repeats for the same
        // passage and layout. Setting the lowest bit keeps the state from being zero, a value the
        // xorshift steps could never leave.
        std::uint64_t x = static_cast<std::uint64_t>(passageIndex_) * 6364136223846793005ull | 1u;
        for (std::size_t i = list.size(); i >= 2; --i) {
            x ^= x >> 12;
            x ^= x << 25;
            x ^= x >> 27;
            const std::size_t j = static_cast<std::size_t>((x * 2685821657736338717ull) % i);
            if (j != i - 1) std::swap(list[i - 1], list[j]);
        }
    }

    // Added after the shuffle, so the attribution stays at the end of the list and in reading
    // order. wordCells_ does not include it.
    const std::string_view a = SplitFlapCorpus::attribution(passageIndex_);
    // Aligned to the right edge; a name wider than the board starts at column 0 and loses its
    // tail.
    const std::int64_t start = std::max<std::int64_t>(cols_ - static_cast<std::int64_t>(a.size()), 0);
    for (std::size_t q = 0; q < a.size(); ++q) {
        const auto glyph = glyphOf(a[q]);
        const std::int64_t column = start + static_cast<std::int64_t>(q);
        if (column < cols_ && glyph)
            list.push_back({static_cast<std::int64_t>(rows_ - 1) * cols_ + column, *glyph});
    }
    return list;
}

} // namespace MirelumeApp
