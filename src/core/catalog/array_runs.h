// Cutting a large JSON array into runs of whole elements, so that several threads can each parse a run on
// its own with a small parser of their own: one parse of a 70 MB answer needs some 150 MB of fresh
// parser memory on one thread, and first touches of fresh memory are what an opening waits for.
#pragma once

#include <QtGlobal>
#include <string_view>
#include <vector>

namespace arrayruns {

// One run: the bytes [begin, end) of the array's inside, and at most how many object elements it holds
// when every cut is a real one and every element an object (rows() counts them).
struct Run
{
    size_t begin = 0;
    size_t end = 0;
    qsizetype rows = 0;
};

// The inside of an array: the bytes between its brackets, blanks around them allowed. False when the
// bytes are not "[ ... ]".
bool inside(std::string_view doc, std::string_view &out);

// The inside cut into runs of about runBytes each, every cut between an object's closing brace and the
// next object's opening brace ("}", blanks, ",", blanks, "{"). Such a pattern may also stand inside a
// text or a nested value: the run that ends there is then not a valid array on its own (its last text
// or value is unclosed), so a caller that parses every run as "[" + run + "]" and finds each valid has
// cut at real elements only, and reads the document whole otherwise. Empty for an empty inside.
std::vector<Run> cut(std::string_view inside, size_t runBytes);

// The cuts that stand within the run, plus one: at most how many object elements it holds when its
// cuts are real and every element is an object. Sets run.rows.
void countRows(std::string_view inside, Run &run);

}  // namespace arrayruns
