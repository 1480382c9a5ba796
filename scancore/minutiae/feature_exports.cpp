// LIVESCAN_FeatureExtractMem and LIVESCAN_FeatureMatchMem: a BMP file in memory to a
// 1024-byte template, and two templates to a similarity score.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "livescan.h"
#include "platform/grey_bitmap.h"
#include "scancore/imaging/finger_quality.h"
#include "scancore/minutiae/extract/extract_features.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace {

constexpr int kMinImageBytes = 5174;     // 64 x 64 behind the header
constexpr int kMaxImageBytes = 6251078;  // 2500 x 2500 behind the header
constexpr int kMaxSide = 2500;
constexpr int kExtractSide = 400;

// The extraction interface takes rows of width bytes whatever the width, right after the
// 1078 bytes of headers and palette; info header and palette fields are not looked at.
vz::GreyBitmapRules ExtractionBitmapRules() {
    vz::GreyBitmapRules rules;
    rules.maxWidth = kMaxSide;
    rules.maxHeight = kMaxSide;
    rules.strictInfoHeader = false;
    rules.greyPalette = false;
    rules.unpaddedRows = true;
    return rules;
}

int Extract(const unsigned char* image, int imageSize, unsigned char* out) {
    if (!out || !image || imageSize < kMinImageBytes || imageSize > kMaxImageBytes) return -1;
    const auto bitmap = vz::viewGreyBitmap({image, static_cast<std::size_t>(imageSize)}, ExtractionBitmapRules());
    if (!bitmap) return -1;
    // A template of a smaller image carries a size no matcher accepts: refuse it here
    // instead of handing out a template that can never match.
    if (bitmap->width < kExtractSide || bitmap->height < kExtractSide) return -1;
    std::memset(out, 0, vz::fp::kTemplateBytes);

    const int w = bitmap->width, h = bitmap->height;
    const std::vector<unsigned char> pixels = bitmap->topFirstRows();
    int q = GetFingerImageQuality(h, pixels.data(), w);
    if (q <= 10) return q;

    const int cw = w < kExtractSide ? w : kExtractSide, ch = h < kExtractSide ? h : kExtractSide;
    std::vector<unsigned char> centre(static_cast<std::size_t>(cw) * ch);
    const int x0 = (w - cw) / 2, y0 = (h - ch) / 2;
    for (int y = 0; y < ch; ++y) std::memcpy(centre.data() + y * cw, pixels.data() + (y0 + y) * w + x0, cw);

    auto record = std::make_unique<vz::fp::FeatureRecord>();
    if (vz::fp::ExtractFeatures(centre.data(), cw, ch, *record) < 0) return -1;
    vz::fp::EncodeTemplate(*record, out);

    int result = 0;
    if (record->minutiaCount > 4) {
        int d = vz::fp::TemplateQualityScore(*record);
        if (d <= 30) q = q * 85 / 100;
        else if (d > 60 && q < 50) d = d * 85 / 100;
        result = (70 * q + 30 * d) / 100;
    }
    // 10 or less means "rejected, template all zero": a written template never says so.
    if (result <= 10) result = 11;
    return result < 100 ? result : 100;
}

}  // namespace

VZ_EXPORT int VZ_CALL LIVESCAN_FeatureExtractMem(const unsigned char* image, int imageSize,
                                                 unsigned char* fingerTemplate) {
    try {
        return Extract(image, imageSize, fingerTemplate);
    } catch (const std::bad_alloc&) {
        if (fingerTemplate) std::memset(fingerTemplate, 0, vz::fp::kTemplateBytes);
        return -1;
    } catch (...) {
        if (fingerTemplate) std::memset(fingerTemplate, 0, vz::fp::kTemplateBytes);
        return 0;
    }
}

VZ_EXPORT int VZ_CALL LIVESCAN_FeatureMatchMem(const unsigned char* template1, const unsigned char* template2,
                                               float* score) {
    if (!template1 || !template2 || !score) return -1;
    *score = 0.0f;
    try {
        const int k1 = vz::fp::ClassifyTemplateKind(template1), k2 = vz::fp::ClassifyTemplateKind(template2);
        if ((k1 != 1 && k1 != 2) || (k2 != 1 && k2 != 2)) return 1;
        unsigned char converted1[vz::fp::kTemplateBytes], converted2[vz::fp::kTemplateBytes];
        const unsigned char* t1 = template1;
        const unsigned char* t2 = template2;
        if (k1 == 1) {
            if (vz::fp::ConvertLegacyTemplate(template1, converted1) != 1) return 1;
            t1 = converted1;
        }
        if (k2 == 1) {
            if (vz::fp::ConvertLegacyTemplate(template2, converted2) != 1) return 1;
            t2 = converted2;
        }
        const int s = (k1 == 1 && k2 == 1) ? vz::fp::MatchTemplatesPlain(t1, t2, 0) : vz::fp::MatchTemplates(t1, t2, 1);
        double value = s * 0.01;
        if (value > 1.0) value = 1.0;
        if (value < 0.0) value = 0.0;
        *score = static_cast<float>(std::floor(value * 10000 + 0.5) * 0.0001);
    } catch (...) {
        *score = 0.0f;
    }
    return 1;
}
