#include "capture/multilibrary/dpfp_source.h"

#include "capture/multilibrary/outside_library.h"
#include "capture/multilibrary/source_texts.h"

#include <cstdio>
#include <fstream>

namespace vz::capture {
namespace {

// Enrolments need a handful of feature sets; a count beyond this is not a real answer.
constexpr int kMaxFeatureSets = 64;

} // namespace

bool DpfpSource::bind()
{
    apiModule_ = openOutsideLibrary(apiFile_);
    extractionModule_ = openOutsideLibrary(extractionFile_);
    matchingModule_ = openOutsideLibrary(matchingFile_);
    const bool ok =
        apiModule_ && extractionModule_ && matchingModule_ &&
        SymbolBinder(apiModule_)("DPFPInit", api_.init)("DPFPCreateAcquisition", api_.createAcquisition)(
            "DPFPStartAcquisition", api_.startAcquisition)("DPFPStopAcquisition", api_.stopAcquisition)(
            "DPFPDestroyAcquisition", api_.destroyAcquisition)(
            "DPFPConvertSampleToBitmap", api_.convertSampleToBitmap).ok() &&
        SymbolBinder(extractionModule_)("FX_init", api_.fxInit)("FX_createContext", api_.fxCreateContext)(
            "FX_closeContext", api_.fxCloseContext).ok() &&
        SymbolBinder(matchingModule_)("MC_init", api_.mcInit)("MC_createContext", api_.mcCreateContext)(
            "MC_getSettings", api_.mcGetSettings)("MC_closeContext", api_.mcCloseContext).ok();
    if (!ok) {
        api_ = {};
        apiModule_.close();
        extractionModule_.close();
        matchingModule_.close();
    }
    return ok;
}

bool DpfpSource::start(SourceHost& host)
{
    host_ = &host;
    if (!bind()) {
        showOperatorError(texts::kLoadDpfpFailed, texts::kEnrollmentCaption);
        return false;
    }
    // A failure ends the set-up here and leaves the dialog open without capture.
    if (!setUp()) {
        release();
        return false;
    }
    return true;
}

bool DpfpSource::setUp()
{
    api_.init();
    if (api_.fxInit() == DPFP_OK)
        api_.mcInit();
    if (api_.fxCreateContext(&extraction_) != DPFP_OK) {
        extraction_ = nullptr;
        showOperatorError(texts::kNoExtractionContext, texts::kEnrollmentCaption);
        return false;
    }
    if (api_.mcCreateContext(&matching_) != DPFP_OK) {
        matching_ = nullptr;
        showOperatorError(texts::kNoMatchingContext, texts::kEnrollmentCaption);
        return false;
    }
    MCSettings settings{};
    if (api_.mcGetSettings(matching_, &settings) != DPFP_OK || settings.numPreRegFeatures < 0 ||
        settings.numPreRegFeatures > kMaxFeatureSets) {
        showOperatorError(texts::kNoEnrollmentSettings, texts::kEnrollmentCaption);
        return false;
    }
    featureSets_.assign(static_cast<std::size_t>(settings.numPreRegFeatures), 0);

    live_->store(true);
    const DPFPSubject anySubject{};
    if (api_.createAcquisition(DPFP_PRIORITY_NORMAL, &anySubject, DPFP_SAMPLE_OPTIONS, &DpfpSource::onEvent, this,
                               DPFP_EVENT_MESSAGE, &acquisition_) != DPFP_OK)
        return false;
    hasAcquisition_ = true;
    acquiring_ = api_.startAcquisition(acquisition_) == DPFP_OK;
    return acquiring_;
}

void DpfpSource::onEvent(void* context, unsigned int message, int event, const unsigned char* data,
                         unsigned int size)
{
    auto* self = static_cast<DpfpSource*>(context);
    if (!self || message != DPFP_EVENT_MESSAGE || event != DPFP_EVENT_SAMPLE_READY || !data || size == 0 ||
        size > kMaxLibraryFileBytes)
        return;
    // The sample lives only during this call: the station's thread gets a copy.
    Sample sample{std::vector<unsigned char>(data, data + size)};
    auto live = self->live_;
    self->host_->post([self, live, sample = std::move(sample)] {
        if (live->load())
            self->takeSample(sample);
    });
}

void DpfpSource::takeSample(const Sample& sample)
{
    const auto sampleSize = static_cast<unsigned int>(sample.bytes.size());
    unsigned int size = 0;
    if (api_.convertSampleToBitmap(sample.bytes.data(), sampleSize, nullptr, &size) != DPFP_OK || size == 0 ||
        size > kMaxLibraryFileBytes)
        return;
    std::vector<unsigned char> bitmap(size);
    unsigned int written = size;
    if (api_.convertSampleToBitmap(sample.bytes.data(), sampleSize, bitmap.data(), &written) != DPFP_OK ||
        written == 0 || written > size)
        return;
    const std::filesystem::path file = host_->makeTemporaryFile();
    if (file.empty())
        return;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bitmap.data()), written);
        if (!out.flush()) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(file, ec);
            return;
        }
    }
    host_->libraryBitmapWritten(file);
}

void DpfpSource::stop()
{
    live_->store(false);
    release();
}

void DpfpSource::release()
{
    if (acquiring_)
        api_.stopAcquisition(acquisition_);
    acquiring_ = false;
    if (hasAcquisition_)
        api_.destroyAcquisition(acquisition_);
    hasAcquisition_ = false;
    if (extraction_)
        api_.fxCloseContext(extraction_);
    extraction_ = nullptr;
    if (matching_)
        api_.mcCloseContext(matching_);
    matching_ = nullptr;
    featureSets_.clear();
    api_ = {};
    apiModule_.close();
    extractionModule_.close();
    matchingModule_.close();
}

} // namespace vz::capture
