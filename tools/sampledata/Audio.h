// Short synthetic sounds: sound effects as WAV, music as Ogg Vorbis.
#pragma once

#include <string>
#include <vector>

namespace sample {

constexpr int kSampleRate = 22050;

// A decaying tone sweep, `seconds` long, mono 16-bit samples.
std::vector<short> Blip(float startHz, float endHz, float seconds);
// A quiet loopable chord, `seconds` long.
std::vector<short> Pad(float rootHz, float seconds);

bool SaveWav(const std::string& path, const std::vector<short>& samples);
bool SaveOgg(const std::string& path, const std::vector<short>& samples);

} // namespace sample
