// What the component reader and writer share of the JSON layout; not part of
// the unit's interface.
#pragma once

#include <nlohmann/json.hpp>

namespace ovr::streaming_detail {

/// Streams keep the order of their keys.
using TJson = nlohmann::ordered_json;

// The keys of one component.
inline constexpr const char* kClassKey = "class";
inline constexpr const char* kNameKey = "name";
inline constexpr const char* kInheritedKey = "inherited";
inline constexpr const char* kPropertiesKey = "properties";
inline constexpr const char* kDefinedKey = "defined";
inline constexpr const char* kChildrenKey = "children";

// A single that JSON has no number for.
inline constexpr const char* kNaNText = "NaN";
inline constexpr const char* kInfinityText = "INF";
inline constexpr const char* kNegativeInfinityText = "-INF";

}  // namespace ovr::streaming_detail
