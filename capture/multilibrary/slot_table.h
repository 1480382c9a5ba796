// The six position slots of the multi-library capture dialog: which picture, label, button
// and file each one is, the image bytes each holds, and "保存" of all six.
#pragma once

#include "app/core/image_files.h"

#include <array>
#include <filesystem>

namespace vz::capture {

enum class SlotColumn { Left, Right };

struct SlotPlace {
    int pictureId;
    const char* label;
    int buttonId;
    SlotColumn column;
    char letter;  // the file is the area base path, '_', this letter and ".bmp"
};

inline constexpr std::array<SlotPlace, 6> kSlots = {{
    {1035, "最左", 1006, SlotColumn::Left, 'd'},
    {1036, "中间", 1007, SlotColumn::Left, 'e'},
    {1037, "偏右", 1008, SlotColumn::Left, 'f'},
    {1038, "偏左", 1009, SlotColumn::Right, 'a'},
    {1039, "中间", 1010, SlotColumn::Right, 'b'},
    {1040, "最右", 1011, SlotColumn::Right, 'c'},
}};

class SlotTable {
public:
    enum class SaveResult { Saved, NothingInSlotA, WriteFailed };

    explicit SlotTable(std::filesystem::path areaBasePath) : base_(std::move(areaBasePath)) {}

    std::filesystem::path slotFile(std::size_t slot) const;
    // Each slot from its file; a missing file leaves the slot empty.
    void loadAll();
    // The work image into `slot`. A work image that cannot be read leaves the slot as it was.
    bool copyWorkImage(std::size_t slot, const std::filesystem::path& workImage);
    const app::ImageFileData& slot(std::size_t slot) const { return slots_.at(slot); }

    // Writes every slot that holds an image to its file. Refused when the slot the record
    // keeps ("_a") is empty; a slot file that cannot be written stops at that slot.
    SaveResult saveAll() const;

private:
    std::filesystem::path base_;
    std::array<app::ImageFileData, kSlots.size()> slots_;
};

} // namespace vz::capture
