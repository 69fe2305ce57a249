#include "core/catalog/array_runs.h"

#include <algorithm>
#include <cstring>

namespace arrayruns {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a cut follows the closing brace at i: blanks, a comma, blanks and an opening brace, all before
// end; next is then the opening brace's place.
bool cutAfter(std::string_view s, size_t i, size_t end, size_t &next)
{
    size_t k = i + 1;
    while (k < end && blank(s[k]))
        ++k;
    if (k >= end || s[k] != ',')
        return false;
    ++k;
    while (k < end && blank(s[k]))
        ++k;
    if (k >= end || s[k] != '{')
        return false;
    next = k;
    return true;
}

// The next closing brace at or after from, before end; end when there is none.
size_t nextBrace(std::string_view s, size_t from, size_t end)
{
    if (from >= end)
        return end;
    const void *p = std::memchr(s.data() + from, '}', end - from);
    return p ? size_t(static_cast<const char *>(p) - s.data()) : end;
}

}  // namespace

bool inside(std::string_view doc, std::string_view &out)
{
    size_t b = 0, e = doc.size();
    while (b < e && blank(doc[b]))
        ++b;
    while (e > b && blank(doc[e - 1]))
        --e;
    if (e - b < 2 || doc[b] != '[' || doc[e - 1] != ']')
        return false;
    out = doc.substr(b + 1, e - b - 2);
    return true;
}

std::vector<Run> cut(std::string_view s, size_t runBytes)
{
    std::vector<Run> runs;
    if (s.empty())
        return runs;
    runBytes = std::max<size_t>(runBytes, 1);
    runs.reserve(std::min<size_t>(s.size() / runBytes + 1, 4096));
    size_t begin = 0;
    while (begin < s.size()) {
        size_t end = s.size(), next = s.size();
        for (size_t brace = nextBrace(s, begin + std::min(runBytes, s.size() - begin), s.size()); brace < s.size();
             brace = nextBrace(s, brace + 1, s.size())) {
            if (cutAfter(s, brace, s.size(), next)) {
                end = brace + 1;
                break;
            }
        }
        // A run of this size is followed by at least one more element: the cut's comma lies between.
        runs.push_back(Run{begin, end, 0});
        begin = end < s.size() ? next : s.size();
    }
    return runs;
}

void countRows(std::string_view s, Run &run)
{
    qsizetype cuts = 0;
    size_t next = 0;
    for (size_t brace = nextBrace(s, run.begin, run.end); brace < run.end; brace = nextBrace(s, brace + 1, run.end))
        if (cutAfter(s, brace, run.end, next))
            ++cuts;
    run.rows = cuts + 1;
}

}  // namespace arrayruns
