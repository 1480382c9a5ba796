#include "capture/multilibrary/slot_table.h"

#include "capture/multilibrary/work_files.h"

namespace vz::capture {

std::filesystem::path SlotTable::slotFile(std::size_t slot) const
{
    return base_.string() + "_" + kSlots.at(slot).letter + ".bmp";
}

void SlotTable::loadAll()
{
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        slots_[i].load(slotFile(i));
}

bool SlotTable::copyWorkImage(std::size_t slot, const std::filesystem::path& workImage)
{
    app::ImageFileData image;
    if (image.load(workImage) != 0 || image.empty())
        return false;
    slots_.at(slot) = std::move(image);
    return true;
}

SlotTable::SaveResult SlotTable::saveAll() const
{
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (kSlots[i].letter == 'a' && slots_[i].empty())
            return SaveResult::NothingInSlotA;
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (!slots_[i].empty() && !replaceFile(slotFile(i), slots_[i].bytes()))
            return SaveResult::WriteFailed;
    return SaveResult::Saved;
}

} // namespace vz::capture
