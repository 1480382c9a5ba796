#include "scancore/minutiae/tools/diagnosis.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "livescan.h"
#include "scancore/minutiae/extract/extract_features.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"
#include "scancore/minutiae/tests/sample_sets.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp::diagnosis {

namespace {

using testing::FolderImage;
using testing::SampleSet;

struct Extracted {
    const FolderImage* image;
    int result = 0;
    std::vector<std::uint8_t> tmpl;
};

std::vector<Extracted> ExtractAll(const SampleSet& set) {
    std::vector<Extracted> out;
    for (const FolderImage& image : set.images) {
        Extracted e{&image, 0, {}};
        e.result = ExtractPadded(image, e.tmpl);
        out.push_back(std::move(e));
    }
    return out;
}

// The export's score of two extracted (tagged) templates, from the matcher compiled in
// here, so that a matcher being worked on is measured before the library is rebuilt.
float Compare(const Extracted& a, const Extracted& b) {
    return static_cast<float>(std::min(MatchTemplates(a.tmpl.data(), b.tmpl.data(), 1), 100) * 0.01);
}

std::string Name(const FolderImage& image) { return image.finger + "_" + std::to_string(image.impression); }

const SampleSet* FindSet(const std::vector<SampleSet>& sets, const std::string& wanted) {
    for (const SampleSet& s : sets) {
        const auto cut = s.name.find('/');
        const std::string augmentation = cut == std::string::npos ? "" : s.name.substr(cut + 1);
        if (augmentation == wanted) return &s;
    }
    std::fprintf(stderr, "no set \"%s\"; the sets are \"\"", wanted.c_str());
    for (auto a : testing::AllAugmentations()) std::fprintf(stderr, ", \"%s\"", testing::AugmentationName(a));
    std::fprintf(stderr, "\n");
    return nullptr;
}

double Percentile(std::vector<float> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(share * (v.size() - 1) + 0.5))];
}

void PrintTrace(const MatchTrace& t) {
    std::printf("    pre-test %d%s", t.core, t.compatible ? "" : ", classes incompatible");
    if (t.secondAlign != SecondAlignOutcome::NotTried) std::printf(", second alignment: %s", SecondAlignOutcomeName(t.secondAlign));
    std::printf(", result %d from %s\n", t.result, t.decidedBy < 0 ? "the pre-tests" : ("attempt " + std::to_string(t.decidedBy + 1)).c_str());
    for (int k = 0; k < t.attemptCount; ++k) {
        const AttemptTrace& a = t.attempts[k];
        if (a.preAgree)
            std::printf("    %d  singular-point alignment: rotation %d, move (%d, %d), %d minutiae agree, grid similarity %d over %d cells\n",
                        k + 1, a.preRotation > 120 ? a.preRotation - 240 : a.preRotation, a.preTx, a.preTy, a.preAgree, a.preGrid,
                        a.preOverlap);
        std::printf("    %d%s%s: %-18s score %4d  weight %4d entries %3d pairs %3d rot %4d move (%4d,%4d) raw %4d matched %2d/%2d overlap %4d density %3d grid %3d factor %3d x%d%%\n",
                    k + 1, a.align ? "" : " unaligned", a.prealigned ? " pre-aligned" : "", MatchStageName(a.stage), a.score,
                    a.pairWeight, a.referenceEntries, a.pairMatches, a.rotation > 120 ? a.rotation - 240 : a.rotation, a.tx, a.ty,
                    a.rawResult, a.matched, a.smaller, a.overlap, a.densityAgreement, a.gridSimilarity, a.factor, a.factorPercent);
    }
}

void Describe(const char* what, const Extracted& a, const Extracted& b, float score) {
    FeatureRecord p{}, q{};
    DecodeTemplate(a.tmpl.data(), p);
    DecodeTemplate(b.tmpl.data(), q);
    auto oriented = [](const FeatureRecord& r) {
        return static_cast<int>(std::count_if(r.grid, r.grid + r.gridCols * r.gridRows, [](std::uint8_t v) { return v < 120; }));
    };
    std::printf("%s %-8s %-8s %.4f  minutiae %2d/%2d class %2d/%2d singular %d/%d quality %d/%d grid cells %d/%d of %d\n", what,
                Name(*a.image).c_str(), Name(*b.image).c_str(), score, p.minutiaCount, q.minutiaCount, p.patternClass, q.patternClass,
                p.singularCount, q.singularCount, a.result, b.result, oriented(p), oriented(q), p.gridCols * p.gridRows);
    MatchTrace trace;
    MatchTemplatesTraced(a.tmpl.data(), b.tmpl.data(), 1, &trace);
    PrintTrace(trace);
}

}  // namespace

int ExtractPadded(const FolderImage& image, std::vector<std::uint8_t>& tmpl) {
    const FolderImage padded = testing::PadToCanvas(image, kCanvas);
    const auto bmp = testing::MakeBmp(padded.pixels, padded.width, padded.height);
    tmpl.assign(LIVESCAN_TEMPLATE_SIZE, 0);
    return LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), tmpl.data());
}

std::vector<std::string> DefaultFolders() {
    const std::string source = __FILE__;
    return testing::SampleFolders(source.substr(0, source.rfind("/scancore/")) + "/../shared/data");
}

int Measure(const std::vector<std::string>& folders) {
    std::printf("%-28s %6s %6s %8s %7s %7s  genuine score at 5/10/25/50 %%\n", "set", "EER%", "FNMR1%", "no-tmpl", "FRR@.5", "FAR@.5");
    for (const std::string& folder : folders)
        for (const SampleSet& set : testing::SetsOfFolder(folder, true)) {
            const auto templates = ExtractAll(set);
            std::vector<float> genuine, impostor;
            for (std::size_t i = 0; i < templates.size(); ++i)
                for (std::size_t j = i + 1; j < templates.size(); ++j)
                    (set.images[i].finger == set.images[j].finger ? genuine : impostor).push_back(Compare(templates[i], templates[j]));
            const long failed = std::count_if(templates.begin(), templates.end(), [](const Extracted& e) { return e.result <= 10; });
            const auto rates = testing::MeasureErrorRates(genuine, impostor);
            // At the export's acceptance (mode 1: 0.5).
            const double frr = std::count_if(genuine.begin(), genuine.end(), [](float s) { return s < 0.5f; }) * 100.0 / std::max<std::size_t>(genuine.size(), 1);
            const double far = std::count_if(impostor.begin(), impostor.end(), [](float s) { return s >= 0.5f; }) * 100.0 / std::max<std::size_t>(impostor.size(), 1);
            std::printf("%-28s %6.2f %6.2f %8ld %7.2f %7.2f  %.3f %.3f %.3f %.3f\n", set.name.c_str(), 100 * rates.eer, 100 * rates.fnmrAtFmr1,
                        failed, frr, far, Percentile(genuine, 0.05), Percentile(genuine, 0.10), Percentile(genuine, 0.25),
                        Percentile(genuine, 0.5));
            std::fflush(stdout);
        }
    return 0;
}

int Scores(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        for (const SampleSet& set : testing::SetsOfFolder(folder, true)) {
            const auto templates = ExtractAll(set);
            // FNV-1a of each template: two runs agree on the templates when these agree.
            for (const Extracted& e : templates) {
                std::uint64_t hash = 1469598103934665603ULL;
                for (std::uint8_t byte : e.tmpl) hash = (hash ^ byte) * 1099511628211ULL;
                std::printf("template %s %s %d %016llx\n", set.name.c_str(), Name(*e.image).c_str(), e.result,
                            static_cast<unsigned long long>(hash));
            }
            for (std::size_t i = 0; i < templates.size(); ++i)
                for (std::size_t j = i + 1; j < templates.size(); ++j)
                    std::printf("%s %s %s %s %d\n", set.images[i].finger == set.images[j].finger ? "genuine" : "impostor",
                                set.name.c_str(), Name(*templates[i].image).c_str(), Name(*templates[j].image).c_str(),
                                MatchTemplates(templates[i].tmpl.data(), templates[j].tmpl.data(), 1));
            std::fflush(stdout);
        }
    return 0;
}

int Worst(const std::string& folder, const std::string& wanted, int count) {
    const auto sets = testing::SetsOfFolder(folder, !wanted.empty());
    const SampleSet* set = FindSet(sets, wanted);
    if (!set) return 1;
    const auto templates = ExtractAll(*set);
    struct Scored {
        float score;
        std::size_t a, b;
    };
    std::vector<Scored> genuine, impostor;
    for (std::size_t i = 0; i < templates.size(); ++i)
        for (std::size_t j = i + 1; j < templates.size(); ++j)
            (set->images[i].finger == set->images[j].finger ? genuine : impostor).push_back({Compare(templates[i], templates[j]), i, j});
    std::sort(genuine.begin(), genuine.end(), [](const Scored& x, const Scored& y) { return x.score < y.score; });
    std::sort(impostor.begin(), impostor.end(), [](const Scored& x, const Scored& y) { return x.score > y.score; });
    std::printf("%s: the worst genuine pairs\n", set->name.c_str());
    for (int k = 0; k < count && k < static_cast<int>(genuine.size()); ++k)
        Describe("genuine ", templates[genuine[k].a], templates[genuine[k].b], genuine[k].score);
    std::printf("%s: the best impostor pairs\n", set->name.c_str());
    for (int k = 0; k < count && k < static_cast<int>(impostor.size()); ++k)
        Describe("impostor", templates[impostor[k].a], templates[impostor[k].b], impostor[k].score);
    // Which stage ends the genuine pairs that fail at the threshold of FMR 1 %.
    std::vector<float> impostorScores;
    for (const Scored& s : impostor) impostorScores.push_back(s.score);
    const float threshold = impostorScores.empty() ? 1.0f : impostorScores[std::min(impostorScores.size() - 1, impostorScores.size() / 100)];
    int stages[8] = {}, pretest = 0, failedCount = 0;
    constexpr int kOutcomes = static_cast<int>(SecondAlignOutcome::Passed) + 1;
    int secondAlign[kOutcomes] = {};
    for (const Scored& s : genuine) {
        if (s.score > threshold) break;
        ++failedCount;
        MatchTrace t;
        MatchTemplatesTraced(templates[s.a].tmpl.data(), templates[s.b].tmpl.data(), 1, &t);
        if (t.decidedBy < 0) ++pretest;
        else ++stages[static_cast<int>(t.attempts[t.decidedBy].stage)];
        if (t.decidedBy >= 0) ++secondAlign[static_cast<int>(t.secondAlign)];
    }
    std::printf("%d genuine pairs at or below the impostor score %.4f (FMR 1 %%): %d by the pre-tests", failedCount, threshold, pretest);
    for (int k = 0; k < 8; ++k)
        if (stages[k]) std::printf(", %d by %s", stages[k], MatchStageName(static_cast<MatchStage>(k)));
    std::printf("\nsecond alignment test of those the attempts decided:");
    for (int k = 0; k < kOutcomes; ++k)
        if (secondAlign[k]) std::printf(" %d %s;", secondAlign[k], SecondAlignOutcomeName(static_cast<SecondAlignOutcome>(k)));
    std::printf("\n");
    return 0;
}

int Draw(const std::string& folder, const std::string& name, const std::string& png, const std::string& wanted, Background background) {
    const auto sets = testing::SetsOfFolder(folder, !wanted.empty());
    const SampleSet* set = FindSet(sets, wanted);
    if (!set) return 1;
    const auto it = std::find_if(set->images.begin(), set->images.end(), [&](const FolderImage& im) { return Name(im) == name; });
    if (it == set->images.end()) {
        std::fprintf(stderr, "no image %s in %s\n", name.c_str(), set->name.c_str());
        return 1;
    }
    // Text needs fonts, and fonts a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char program[] = "minutiae_diagnose";
    char* argv[] = {program, nullptr};
    QGuiApplication application(argc, argv);
    SampleSet one;
    one.images.push_back(*it);
    const Extracted e = ExtractAll(one).front();
    FeatureRecord r{};
    if (e.result <= 10 || !DecodeTemplate(e.tmpl.data(), r)) {
        std::fprintf(stderr, "%s: no template (%d)\n", name.c_str(), e.result);
        return 1;
    }
    // The extractor sees the middle 400 x 400 of the padded print; draw that, twice the size.
    const FolderImage padded = testing::PadToCanvas(*it, kCanvas);
    const int x0 = (padded.width - kCanvas) / 2, y0 = (padded.height - kCanvas) / 2, zoom = 2;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(kCanvas) * kCanvas);
    for (int y = 0; y < kCanvas; ++y)
        std::copy_n(&padded.pixels[static_cast<std::size_t>(y0 + y) * padded.width + x0], kCanvas, &canvas[static_cast<std::size_t>(y) * kCanvas]);
    ExtractionPlanes planes;
    if (background == Background::RidgesAndMask) {
        FeatureRecord direct{};
        ExtractFeatures(canvas.data(), kCanvas, kCanvas, direct, &planes);
    }
    QImage picture(kCanvas * zoom, kCanvas * zoom, QImage::Format_RGB32);
    for (int y = 0; y < kCanvas * zoom; ++y)
        for (int x = 0; x < kCanvas * zoom; ++x) {
            const std::size_t i = static_cast<std::size_t>(y / zoom) * kCanvas + x / zoom;
            if (planes.ridges.empty()) {
                picture.setPixel(x, y, qRgb(canvas[i], canvas[i], canvas[i]));
                continue;
            }
            // The ridge image, tinted red where unreliable and blue where without orientation.
            const int v = planes.ridges[i], o = planes.orientation[i], tint = 90 + v * 80 / 255;
            if (o & 128) picture.setPixel(x, y, qRgb(255, tint, tint));
            else if (o == 127) picture.setPixel(x, y, qRgb(tint, tint, 255));
            else picture.setPixel(x, y, qRgb(v, v, v));
        }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The orientation grid: a short stroke per cell.
    painter.setPen(QPen(QColor(0, 160, 0, 150), 1));
    for (int i = 0; i < r.gridRows; ++i)
        for (int j = 0; j < r.gridCols; ++j) {
            const int o = r.grid[i * r.gridCols + j];
            if (o >= 120) continue;
            const double a = o * 3.0 * M_PI / 180, cx = (j * 16 + 8) * zoom, cy = (i * 16 + 8) * zoom;
            painter.drawLine(QPointF(cx - 6 * std::cos(a), cy - 6 * std::sin(a)), QPointF(cx + 6 * std::cos(a), cy + 6 * std::sin(a)));
        }
    // Minutiae: endings red, bifurcations blue, a tail along the direction; size by quality.
    for (int k = 0; k < r.minutiaCount; ++k) {
        const MinutiaRecord& m = r.minutiae[k];
        const double a = m.angle * 1.5 * M_PI / 180, x = m.x * zoom, y = m.y * zoom;
        painter.setPen(QPen(m.type ? QColor(0, 90, 255) : QColor(230, 0, 0), 2));
        const double radius = 3 + m.quality / 16.0;
        painter.drawEllipse(QPointF(x, y), radius, radius);
        painter.drawLine(QPointF(x, y), QPointF(x - 16 * std::cos(a), y - 16 * std::sin(a)));
        painter.drawText(QPointF(x + 6, y - 6), QString::number(k));
    }
    for (int k = 0; k < r.singularCount; ++k) {
        const SingularPoint& sp = r.singular[k];
        const double x = sp.x * zoom, y = sp.y * zoom;
        painter.setPen(QPen(sp.isCore ? QColor(255, 0, 255) : QColor(255, 140, 0), 3));
        painter.drawRect(QRectF(x - 8, y - 8, 16, 16));
        if (sp.isCore) {
            const double a = sp.direction * 1.5 * M_PI / 180;
            painter.drawLine(QPointF(x, y), QPointF(x - 30 * std::cos(a), y - 30 * std::sin(a)));
        }
    }
    painter.setPen(Qt::black);
    painter.drawText(QPointF(8, 16), QString::fromStdString(set->name + " " + name + "  class " + std::to_string(r.patternClass) +
                                                             "  minutiae " + std::to_string(r.minutiaCount) + "  quality " +
                                                             std::to_string(e.result)));
    painter.end();
    if (!picture.save(QString::fromStdString(png), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", png.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vz::fp::diagnosis
