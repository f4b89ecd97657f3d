// The sample fields of pixels packed whole into 1 to 32 bits, as BMP and Targa headers give
// their depth.
#pragma once

namespace velkaro {

class TIOParamsVals;

// 1, 4 and 8 bits: one sample of that size (index or grey); 16: three 5-bit samples;
// 24 and 32: three or four 8-bit samples. Other depths leave the fields as they are.
void SetPackedPixelLayout(int pixelBits, TIOParamsVals& params);

}  // namespace velkaro
