// A calibration module that carries only texts and pictures, for the tests of
// the point collection component.
#include "calib/calibration_module_api.h"
#include "calib/module_resources.h"

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

calib::ModuleResources& resources() {
  static calib::ModuleResources instance(QStringLiteral("calibration_texts"));
  return instance;
}

}  // namespace

TEST_MODULE_EXPORT int32_t KelmModuleText(int32_t id, char* buffer, int32_t size) {
  return resources().text(id, buffer, size);
}

TEST_MODULE_EXPORT int32_t KelmModulePicture(int32_t id, const void** data, int32_t* size) {
  return resources().picture(id, data, size);
}
