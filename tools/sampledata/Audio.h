// Writers of the synthesised sounds: sound effects as WAV, music as Ogg Vorbis.
#pragma once

#include <string>
#include <vector>

namespace sample {

constexpr int kSampleRate = 22050;

bool SaveWav(const std::string& path, const std::vector<short>& samples);
bool SaveOgg(const std::string& path, const std::vector<short>& samples);

} // namespace sample
