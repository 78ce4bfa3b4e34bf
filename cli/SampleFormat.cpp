/*
 * Answers two questions about a libsndfile format number by masking out its parts: how many
 * integer bits a sample has, and what to call it in messages.
 */
#include "cli/SampleFormat.h"

#include "cli/Text.h"

#include <sndfile.h>

namespace corvalen::cli {

int IntegerBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
    }
}

std::string DescribeFormat(int format)
{
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    // Container and encoding are looked up separately. The structs start zeroed, so a lookup that
    // fills in nothing shows "?".
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major);
    SF_FORMAT_INFO sub{};
    sub.format = format & SF_FORMAT_SUBMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof sub);
    const std::string container = major.extension ? Lower(major.extension) : "?";
    return container + ", " + (sub.name ? sub.name : "?");
}

} // namespace corvalen::cli
