#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace quorrin::lists {

// The saved settings of a control, kept by its host with the host's own saved design: named values,
// of which only those that differ from their defaults are written.
class PropertyBag {
public:
    PropertyBag() = default;
    explicit PropertyBag(QVariantMap values) : values_(std::move(values)) {}

    // The saved value, or `defaultValue` when none is saved.
    QVariant read(const QString& name, const QVariant& defaultValue) const;
    // Saves `value`; a value equal to `defaultValue` is not written (and one saved earlier is removed).
    void write(const QString& name, const QVariant& value, const QVariant& defaultValue);

    bool contains(const QString& name) const { return values_.contains(name); }
    // Everything written, for the host to save and to hand back at load.
    const QVariantMap& values() const { return values_; }

private:
    QVariantMap values_;
};

} // namespace quorrin::lists
