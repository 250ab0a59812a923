/* What every calibration module (floating sphere, block) carries for the
 * dialogs the program runs on its behalf: its numbered texts (titles, the
 * overview and step texts of the point collection) and its numbered pictures
 * (one per collection step). The module exports both entry points; the
 * program binds them at run time by name, as it binds the module's
 * calculation entries.
 *
 * Texts are UTF-8. Pictures are SVG documents held by the module; the program
 * renders them at the size of the frame that shows them. */
#ifndef MORAVEL_CALIBRATION_MODULE_API_H
#define MORAVEL_CALIBRATION_MODULE_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KELM_MODULE_TEXT_ENTRY "KelmModuleText"
#define KELM_MODULE_PICTURE_ENTRY "KelmModulePicture"

/* Copies text `id` with a terminating zero into buffer, at most `size` bytes
 * in all, never cutting a character in two. Returns the whole text's length in
 * bytes (without the zero), so a caller whose buffer was too small can ask
 * again; -1 when the module has no such text. A null buffer or a size of 0
 * only asks for the length. */
typedef int32_t (*KelmModuleTextFn)(int32_t id, char* buffer, int32_t size);

/* Points *data at picture `id` and sets *size to its length in bytes; the
 * bytes stay valid until the module is unloaded. Returns 1, or 0 when the
 * module has no such picture (then *data and *size are left as they were). */
typedef int32_t (*KelmModulePictureFn)(int32_t id, const void** data, int32_t* size);

#ifdef __cplusplus
}
#endif

#endif
