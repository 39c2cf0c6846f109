/*
 * Stores only values that differ from their defaults, so read and write must be given the same
 * default for a name.
 */
#include "lists/PropertyBag.h"

namespace quorrin::lists {

QVariant PropertyBag::read(const QString& name, const QVariant& defaultValue) const {
    return values_.value(name, defaultValue);
}

void PropertyBag::write(const QString& name, const QVariant& value, const QVariant& defaultValue) {
    if (value == defaultValue)
        values_.remove(name);
    else
        values_.insert(name, value);
}

} // namespace quorrin::lists
