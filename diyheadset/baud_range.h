// The serial rates a sensor board may be read at, in bits per second: the
// headset library's `baud` setting and orvo_stream's --baud share them.
#ifndef DIYHEADSET_BAUD_RANGE_H
#define DIYHEADSET_BAUD_RANGE_H

#define DIY_BAUD_MIN 300
#define DIY_BAUD_MAX 4000000
#define DIY_BAUD_TEXT_(x) #x
#define DIY_BAUD_TEXT(x) DIY_BAUD_TEXT_(x)
// "300 to 4000000", for messages and help texts.
#define DIY_BAUD_RANGE_TEXT DIY_BAUD_TEXT(DIY_BAUD_MIN) " to " DIY_BAUD_TEXT(DIY_BAUD_MAX)

#endif
