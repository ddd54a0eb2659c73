#pragma once
// The texts the list types raise when they are misused. Callers and tests
// compare them, so each is written here once.
namespace kesto::platform {

inline constexpr const char* kListIndexError = "List index out of bounds (%1)";
inline constexpr const char* kDuplicateStringError = "String list does not allow duplicates";
inline constexpr const char* kSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* kAssignError = "Cannot assign a %1 to a %2";

// Raises EWPException with kListIndexError for index.
[[noreturn]] void RaiseListIndexError(int index);

} // namespace kesto::platform
