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
}
