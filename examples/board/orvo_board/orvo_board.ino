// Orvomath sensor board: an Arduino Uno or Nano (ATmega328P, 16 MHz) with an
// MPU-9250 breakout on I2C, printing one line per sample for orvo_stream or
// the do-it-yourself headset library.
//
// Wiring: VCC to 5V (a breakout with its own 3.3 V regulator, as most have)
// or to 3.3V, GND to GND, SDA to A4, SCL to A5; AD0 open or to GND (address
// 0x68).
//
// Output, 115200 baud, 8 data bits, no parity, 1 stop bit; 100 lines per
// second (every 10 ms):
//     time,gx,gy,gz,ax,ay,az,mx,my,mz CR LF
//     time s (6 decimals, from the board's start), gyroscope deg/s
//     (3 decimals), accelerometer g (4 decimals), magnetometer uT
//     (2 decimals); comma-separated, no spaces.
// Axes: x forward (the chip's x arrow), y right, z down: a board lying flat,
// component side up, reads about 0,0,-1 g. Mount it with the x arrow
// pointing forward and the components up, and no axis signs are needed.
// Ranges: +-500 deg/s, +-4 g, +-4800 uT. A line starting with '#' is a
// message (both trackers skip it).
#include <Wire.h>

#include "orvo_sensor_line.h"

namespace {

const uint8_t kMpu = 0x68;     // MPU-9250, AD0 low
const uint8_t kAk8963 = 0x0C;  // its magnetometer, reached through the bypass
const uint32_t kPeriodUs = 10000;

void write_reg(uint8_t device, uint8_t reg, uint8_t value) {
    Wire.beginTransmission(device);
    Wire.write(reg);
    Wire.write(value);
    Wire.endTransmission();
}

// Reads n bytes from reg on; false when the device did not answer.
bool read_regs(uint8_t device, uint8_t reg, uint8_t* out, uint8_t n) {
    Wire.beginTransmission(device);
    Wire.write(reg);
    if (Wire.endTransmission(false) != 0) return false;
    if (Wire.requestFrom(device, n) != n) return false;
    for (uint8_t i = 0; i < n; ++i) out[i] = Wire.read();
    return true;
}

int16_t big_endian(const uint8_t* p) { return (int16_t)((uint16_t)p[0] << 8 | p[1]); }
int16_t little_endian(const uint8_t* p) { return (int16_t)((uint16_t)p[1] << 8 | p[0]); }

orvo_raw_sample sample;
uint64_t clock_us = 0;  // micros() wraps after 71 minutes; this does not
uint32_t last_micros = 0;
uint32_t next_due = 0;
bool ready = false;

uint64_t now_us() {
    const uint32_t m = micros();
    clock_us += (uint32_t)(m - last_micros);
    last_micros = m;
    return clock_us;
}

bool start_sensor() {
    uint8_t who = 0;
    if (!read_regs(kMpu, 0x75, &who, 1) || (who != 0x71 && who != 0x73)) return false;  // WHO_AM_I
    write_reg(kMpu, 0x6B, 0x80);                                                        // PWR_MGMT_1: reset
    delay(100);
    write_reg(kMpu, 0x6B, 0x01);  // clock from the gyroscope PLL
    write_reg(kMpu, 0x1A, 0x03);  // CONFIG: gyroscope low-pass 41 Hz
    write_reg(kMpu, 0x19, 0x09);  // SMPLRT_DIV: 1 kHz / 10 = 100 Hz
    write_reg(kMpu, 0x1B, 0x08);  // GYRO_CONFIG: +-500 deg/s
    write_reg(kMpu, 0x1C, 0x08);  // ACCEL_CONFIG: +-4 g
    write_reg(kMpu, 0x1D, 0x03);  // ACCEL_CONFIG2: low-pass 41 Hz
    write_reg(kMpu, 0x37, 0x02);  // INT_PIN_CFG: I2C bypass to the AK8963
    delay(10);
    // AK8963: fuse ROM for the sensitivity adjustment, then 16 bits, 100 Hz.
    write_reg(kAk8963, 0x0A, 0x00);
    delay(10);
    write_reg(kAk8963, 0x0A, 0x0F);
    delay(10);
    if (!read_regs(kAk8963, 0x10, sample.mag_asa, 3)) return false;
    write_reg(kAk8963, 0x0A, 0x00);
    delay(10);
    write_reg(kAk8963, 0x0A, 0x16);  // CNTL1: continuous mode 2, 16-bit output
    delay(10);
    return true;
}

bool read_sample() {
    uint8_t b[14];
    if (!read_regs(kMpu, 0x3B, b, 14)) return false;  // ACCEL_XOUT_H .. GYRO_ZOUT_L
    for (uint8_t i = 0; i < 3; ++i) {
        sample.acc[i] = big_endian(b + 2 * i);
        sample.gyro[i] = big_endian(b + 8 + 2 * i);
    }
    uint8_t st1 = 0;
    if (read_regs(kAk8963, 0x02, &st1, 1) && (st1 & 0x01)) {     // ST1: data ready
        uint8_t m[7];                                            // HXL .. HZH, ST2
        if (read_regs(kAk8963, 0x03, m, 7) && !(m[6] & 0x08)) {  // ST2 bit 3: overflow, keep the last
            for (uint8_t i = 0; i < 3; ++i) sample.mag[i] = little_endian(m + 2 * i);
        }
    }
    return true;
}

}  // namespace

void setup() {
    Serial.begin(115200);
    Wire.begin();
    Wire.setClock(400000);
    last_micros = micros();
    next_due = last_micros;
}

void loop() {
    if (!ready) {
        ready = start_sensor();
        if (!ready) {
            Serial.print(F("# no MPU-9250 at 0x68: check VCC, GND, SDA (A4) and SCL (A5)\r\n"));
            delay(1000);
            return;
        }
        next_due = micros();
    }
    while ((int32_t)(micros() - next_due) < 0) {
    }
    next_due += kPeriodUs;
    if (!read_sample()) {
        ready = false;
        return;
    }
    sample.time_us = now_us();
    char line[ORVO_LINE_MAX];
    const size_t n = orvo_format_line(&sample, line);
    Serial.write((const uint8_t*)line, n);
}
