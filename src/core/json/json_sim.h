// Bridges from simdjson's DOM, for the catalog worker's hot path: read rows without building JsonValue
// trees for whole 100 MB answers.
#pragma once

#include "core/json/json.h"

#include <simdjson.h>

namespace jsonsim {
// The "text of a value" of a DOM element (same rules as JsonValue::text).
QString text(simdjson::dom::element e);
// A DOM element converted to an owned value.
JsonValue toValue(simdjson::dom::element e);
// Repairs UTF-8 (lenient) into a buffer with simdjson's padding, ready for parser.parse().
simdjson::padded_string repaired(QByteArrayView bytes);
// repaired() and parser.parse() in one, faster: the bytes are parsed as they are and repaired only when
// simdjson refuses them. root lives as long as the parser's next parse; the bytes may go at once.
simdjson::error_code parse(simdjson::dom::parser &parser, QByteArrayView bytes, simdjson::dom::element &root);
// The same, reading in place (no copy) when the array's unused capacity covers simdjson's padding.
simdjson::error_code parse(simdjson::dom::parser &parser, const QByteArray &bytes, simdjson::dom::element &root);
}
