// The synthesised sounds levelled and written: sound effects as WAV, music
// as Ogg Vorbis.
#pragma once

#include <string>
#include <vector>

namespace sample {

constexpr int kSampleRate = 22050;

// The mix scaled so that its peak is `level` of full scale, gently
// saturated so loud passages stay round.
std::vector<short> NormalisedPcm(const std::vector<float>& mix, float level);

bool SaveWav(const std::string& path, const std::vector<short>& samples);
bool SaveOgg(const std::string& path, const std::vector<short>& samples);

} // namespace sample
