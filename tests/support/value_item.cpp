/*
 * Gives TValueItem class information derived from TCollectionItem, with one published property,
 * Value, read by Value() and written by SetValue().
 */
#include "tests/support/value_item.h"

namespace ovr::test {

constinit const TPropInfo TValueItem::PublishedProperties[] = {
    Published<&TValueItem::Value, &TValueItem::SetValue>("Value", 0)};
constinit const TClassInfo TValueItem::StaticClassInfo =
    DescribeClass<TValueItem, TCollectionItem>("Tests", TValueItem::PublishedProperties);

}  // namespace ovr::test
