#include "capture/multilibrary/fingerprint_source.h"

#include "capture/multilibrary/dpfp_source.h"
#include "capture/multilibrary/id_fpr_source.h"
#include "capture/multilibrary/zkfpcap_source.h"
#include "capture/multilibrary/zkfpengx_source.h"

namespace vz::capture {

bool imageSizeAccepted(long long width, long long height)
{
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return false;
    const auto stride = static_cast<std::uint64_t>((width + 3) / 4 * 4);
    return stride * static_cast<std::uint64_t>(height) <= kMaxImageBytes;
}

LibraryFiles LibraryFiles::defaults()
{
    return {ZKFPCAP_FILE_NAME, ZKFPENGX_FILE_NAME, DPFPAPI_FILE_NAME, DPHFTREX_FILE_NAME,
            DPHMATCH_FILE_NAME, ID_FPRCAP_FILE_NAME, ID_FPR_FILE_NAME};
}

std::unique_ptr<FingerprintSource> makeFingerprintSource(int scannerSetting, const LibraryFiles& files)
{
    switch (scannerSetting) {
    case 0: return std::make_unique<ZkfpCapSource>(files.zkfpCap);
    case 1:
    case 4: return std::make_unique<ZkfpEngXSource>(files.zkfpEngX);
    case 2: return std::make_unique<DpfpSource>(files.dpfpApi, files.dpFeatureExtraction, files.dpMatching);
    case 6: return std::make_unique<IdFprSource>(files.idFprCap, files.idFpr, FrameTurn{true, false});
    case 7: return std::make_unique<IdFprSource>(files.idFprCap, files.idFpr, FrameTurn{false, true});
    default: return nullptr;
    }
}

} // namespace vz::capture
