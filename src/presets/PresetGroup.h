#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <variant>

class XMLPreset;
struct PresetGroup;

using XMLPresetPtr = std::shared_ptr<XMLPreset>;
using PresetGroupPtr = std::shared_ptr<PresetGroup>;
// One item of a presets tree: a preset or a nested group.
using PresetItem = std::variant<XMLPresetPtr, PresetGroupPtr>;
// An ordered list of presets and groups, nested to any depth.
using PresetsTree = QList<PresetItem>;

// A group of a presets tree, compared by identity. The built-in group of the
// presets store is marked builtin, which is never written to a file. The
// enclosing group is held weakly, since it holds this group.
struct PresetGroup {
    QString name;
    PresetsTree items;
    bool expand = false;
    bool builtin = false;
    std::weak_ptr<PresetGroup> parentGroup;
};
