#include "net/tests/record_fixture.h"

#include "platform/testing/sample_prints.h"
#include "platform/text.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vz::nettest {

std::optional<GreyImage> SampleFingerprint(int index) {
    auto print = vz::test::samplePrint(101 + (index / 8) % 10, 1 + index % 8);
    if (!print) return std::nullopt;
    return GreyImage{print->width, print->height, std::move(print->pixels)};
}

GreyImage SyntheticRidges(int width, int height, unsigned seed) {
    GreyImage img{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 12);
    double cx = width * 0.5, cy = height * 0.45;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double r = std::hypot(x - cx, (y - cy) * 1.3);
            double v = 150 + 80 * std::sin(r / 4.5 + std::atan2(y - cy, x - cx) * 0.5) + noise(rng);
            if (r > width * 0.45) v = 230 + noise(rng) * 0.3;
            img.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                std::uint8_t(std::clamp(v, 0.0, 255.0));
        }
    return img;
}

GreyImage Fingerprint(int index) {
    if (auto sample = SampleFingerprint(index)) return *sample;
    return SyntheticRidges(388, 374, unsigned(index) + 1);
}

std::string GreyBmp(const GreyImage& image) {
    int stride = (image.width + 3) & ~3;
    std::uint32_t dataSize = std::uint32_t(stride) * std::uint32_t(image.height);
    std::string out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char((v >> 8) & 0xff));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    out += "BM";
    u32(1078 + dataSize);
    u32(0);
    u32(1078);
    u32(40);
    u32(std::uint32_t(image.width));
    u32(std::uint32_t(image.height));
    u16(1);
    u16(8);
    u32(0);
    u32(dataSize);
    u32(0);
    u32(0);
    u32(256);
    u32(256);
    for (int i = 0; i < 256; ++i) {
        out.push_back(char(i));
        out.push_back(char(i));
        out.push_back(char(i));
        out.push_back(char(255));
    }
    for (int y = image.height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(&image.pixels[std::size_t(y) * std::size_t(image.width)]),
                   std::size_t(image.width));
        out.append(std::size_t(stride - image.width), '\0');
    }
    return out;
}

std::string PersonFileGbk() {
    return vz::utf8ToGbk(
        "[基本信息]\r\n姓名=张小明\r\n性别=男\r\n生日=2015-03-08\r\n家长姓名=张建国\r\n"
        "电话=13800138000\r\n学习阶段=小学\r\n年龄=9\r\n地址=北京市海淀区中关村大街1号\r\n"
        "备注=右手食指有疤痕\r\n日期=2024-05-17\r\n");
}

std::string JpegPhoto(int width, int height, unsigned seed) {
    QImage img(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int n = int(rng() % 24);
            img.setPixel(x, y, qRgb((x * 255 / width + n) & 255, (y * 255 / height + n) & 255, (128 + n) & 255));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "JPG", 90)) throw std::runtime_error("JPEG writer missing");
    return bytes.toStdString();
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(rng());
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace vz::nettest
