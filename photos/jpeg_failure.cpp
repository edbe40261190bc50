/*
 * Turns libjpeg's fatal errors and its cut-short warning into a jump, so setjmp must fill `jump`
 * before libjpeg runs.
 */
#include "photos/jpeg_failure.h"

#include <jerror.h>

namespace {

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(static_cast<JpegFailure*>(info->client_data)->jump, 1);
}

void warnOnCut(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        fail(info);
}

} // namespace

void catchJpegFailures(j_common_ptr info, JpegFailure& failure)
{
    info->err = jpeg_std_error(&failure.errors);
    failure.errors.error_exit = fail;
    failure.errors.emit_message = warnOnCut;
    // jpeg_create_decompress() clears the struct but keeps err and client_data, so this may come
    // first.
    info->client_data = &failure;
}

UnreadablePhoto damagedJpeg()
{
    return UnreadablePhoto(QStringLiteral("image endommagée"));
}
