#include "capture/multilibrary/tests/fake_library.h"

#include "platform/paths.h"

#include <sstream>

namespace multilibrary_test {

FakeLibrary::FakeLibrary(const std::string& file)
    : path_((vz::programFolder() / file).string()), module_(vz::Module::open(path_))
{
    reset();
}

void FakeLibrary::reset() { module_.function<void (*)()>("fake_reset")(); }

void FakeLibrary::pushFrame(const vz::capture::GreyFrame& frame)
{
    module_.function<void (*)(const unsigned char*, int, int)>("fake_push_frame")(frame.pixels.data(), frame.width,
                                                                                  frame.height);
}

void FakeLibrary::pushFile(const std::vector<std::uint8_t>& bytes)
{
    module_.function<void (*)(const unsigned char*, int)>("fake_push_file")(bytes.data(),
                                                                            static_cast<int>(bytes.size()));
}

void FakeLibrary::queueResult(const std::string& name, long value)
{
    module_.function<void (*)(const char*, long)>("fake_queue_result")(name.c_str(), value);
}

void FakeLibrary::setValue(const std::string& name, long value)
{
    module_.function<void (*)(const char*, long)>("fake_set_value")(name.c_str(), value);
}

void FakeLibrary::setBlocking(bool on) { module_.function<void (*)(int)>("fake_set_blocking")(on ? 1 : 0); }

bool FakeLibrary::waitInside(int timeoutMs)
{
    return module_.function<int (*)(int)>("fake_wait_inside")(timeoutMs) != 0;
}

bool FakeLibrary::waitCount(const std::string& name, int atLeast, int timeoutMs)
{
    return module_.function<int (*)(const char*, int, int)>("fake_wait_count")(name.c_str(), atLeast, timeoutMs) != 0;
}

std::vector<std::string> FakeLibrary::calls() const
{
    auto get = module_.function<int (*)(char*, int)>("fake_calls");
    std::string text(static_cast<std::size_t>(get(nullptr, 0)), '\0');
    get(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int FakeLibrary::counts(const std::string& name) const
{
    return module_.function<int (*)(const char*)>("fake_count")(name.c_str());
}

int FakeLibrary::violations() const { return module_.function<int (*)()>("fake_violations")(); }

void FakeLibrary::fire(int events) { module_.function<void (*)(int)>("fake_fire")(events); }

vz::capture::GreyFrame patternFrame(int width, int height, int seed)
{
    vz::capture::GreyFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x * 3 + y * 7 + seed) % 251);
    return frame;
}

std::string missingLibrary() { return (vz::programFolder() / "fake_not_there.so").string(); }

} // namespace multilibrary_test
