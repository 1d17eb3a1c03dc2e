/*
 * Walks the loaded objects, collects each whose name ends in "_dri.so", then reopens each with
 * RTLD_NOLOAD | RTLD_NODELETE, which loads nothing new but keeps an already loaded driver mapped
 * after its last dlclose.
 */
#include "tests/host/GlDrivers.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace orbelane::test_host
{
void keep_gl_drivers_loaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (std::string_view(info->dlpi_name).ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // Loading is not allowed while the loaded objects are being walked.
    for (const auto& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace orbelane::test_host
