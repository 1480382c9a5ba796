#include "mosaic/rollmix/shared_view.h"

#include <unistd.h>

#include <cstring>

namespace vz::rollmix {

std::string SharedView::nameForThisProcess()
{
    return "Tavrin Quenmor " + std::to_string(static_cast<long>(getpid()));
}

bool SharedView::open()
{
    if (segment_)
        return true;
    segment_ = vz::SharedSegment::open(nameForThisProcess(), kSharedViewSize);
    created_ = segment_ && segment_->created();
    return segment_ != nullptr;
}

void SharedView::release()
{
    if (!segment_)
        return;
    segment_.reset();
    if (created_)
        vz::SharedSegment::remove(nameForThisProcess());
    created_ = false;
}

std::uint32_t SharedView::routineSet()
{
    if (!segment_)
        return 0;
    vz::SharedSegment::Guard guard(*segment_);
    std::uint32_t word = 0;
    std::memcpy(&word, segment_->data(), sizeof word);
    return word;
}

void SharedView::clearReadBackWord()
{
    if (!segment_)
        return;
    vz::SharedSegment::Guard guard(*segment_);
    std::memset(static_cast<unsigned char*>(segment_->data()) + 24, 0, 4);
}

SharedReadBack SharedView::readBack()
{
    SharedReadBack r;
    if (!segment_)
        return r;
    vz::SharedSegment::Guard guard(*segment_);
    const auto* bytes = static_cast<const unsigned char*>(segment_->data());
    std::memcpy(&r.word24, bytes + 24, 4);
    std::memcpy(r.tail.data(), bytes + 28, 4);
    return r;
}

} // namespace vz::rollmix
