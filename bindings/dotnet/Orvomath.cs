// Orvomath for .NET: one file to add to a C# project that calls orvomath.dll
// (32-bit Windows, beside the DLL in the release zip) or liborvomath.so.1
// (Linux, Mono or .NET). Compile with unsafe code allowed (csc -unsafe,
// <AllowUnsafeBlocks>true</AllowUnsafeBlocks>): the record's arrays are fixed
// buffers, so the record is blittable and every call passes it in place.
//
//   var tracker = new Orvomath.Tracker();
//   Orvomath.Attitude a = tracker.Update(gyroDps, accG, mag);   // one sample, 1/125 s
//
// TrackerState is orvomath.h's record field for field, each at its offset;
// units and who writes each field are documented there.
using System;
using System.Runtime.InteropServices;

namespace Orvomath
{
    /// <summary>Mode codes (TrackerState.mode_code), option and correction bits.</summary>
    public static class Codes
    {
        public const int Mode222 = 222;   // two-axis compass, arcsine tilt, pitch increment 0
        public const int Mode223 = 223;   // as 222 with pitch increments
        public const int Mode511 = 511;   // three-axis compass, atan2 tilt, both frames
        public const int Mode1023 = 1023; // as 511
        public const uint OptMag = 1u;    // magnetic heading in use
        public const uint OptAcc = 2u;    // gravity tilt in use
        public const uint OptGyro = 4u;   // gyroscope integration in use
        public const uint OptHandle = 8u; // with OptGyro: the stillness dead band
        public const byte BitYaw = 1, BitPitch = 2, BitRoll = 4;
    }

    /// <summary>One gyroscope axis block: 38 doubles.</summary>
    [StructLayout(LayoutKind.Explicit, Size = 304)]
    public unsafe struct GyroAxisBlock
    {
        [FieldOffset(0)] public fixed double gyro_rate_hist[28];
        [FieldOffset(224)] public double gyro_sign_ref;
        [FieldOffset(232)] public double gyro_incr;
        [FieldOffset(240)] public fixed double gyro_accum[3];
        [FieldOffset(264)] public fixed byte reserved_0[8];
        [FieldOffset(272)] public double gyro_sign_ref_prev;
        [FieldOffset(280)] public fixed byte reserved_1[8];
        [FieldOffset(288)] public double gyro_incr_prev;
        [FieldOffset(296)] public double gyro_incr_prev2;
    }

    /// <summary>The caller-owned record every export takes by pointer.</summary>
    [StructLayout(LayoutKind.Explicit, Size = 5080)]
    public unsafe struct TrackerState
    {
        [FieldOffset(0)] public fixed double gyro_offset[3];
        [FieldOffset(24)] public fixed byte reserved_0[16];
        [FieldOffset(40)] public double acc_offset_z;
        [FieldOffset(48)] public fixed byte reserved_1[24];
        [FieldOffset(72)] public fixed double gyro_sensitivity[3];
        [FieldOffset(96)] public fixed byte reserved_2[16];
        [FieldOffset(112)] public double acc_scale_z;
        [FieldOffset(120)] public fixed byte reserved_3[24];
        [FieldOffset(144)] public fixed double gyro_deadband[3];
        [FieldOffset(168)] public double mag_inclination_deg;
        [FieldOffset(176)] public double rate_tolerance_deg;
        [FieldOffset(184)] public double comp_gain;
        [FieldOffset(192)] public fixed byte reserved_4[4];
        [FieldOffset(196)] public uint calc_options;
        [FieldOffset(200)] public int mode_code;
        [FieldOffset(204)] public sbyte comp_calib_request;
        [FieldOffset(205)] public fixed byte reserved_5[107];
        [FieldOffset(312)] public double acc_raw_z;
        [FieldOffset(320)] public fixed byte reserved_6[96];
        [FieldOffset(416)] public GyroAxisBlock gyro_axis0;
        [FieldOffset(720)] public GyroAxisBlock gyro_axis1;
        [FieldOffset(1024)] public GyroAxisBlock gyro_axis2;
        [FieldOffset(1328)] public GyroAxisBlock gyro_axis3;
        [FieldOffset(1632)] public GyroAxisBlock gyro_axis4;
        [FieldOffset(1936)] public GyroAxisBlock gyro_axis5;
        [FieldOffset(2240)] public fixed double acc_roll_hist[28];
        [FieldOffset(2464)] public fixed double acc_pitch_hist[28];
        [FieldOffset(2688)] public fixed double acc_spare_hist[28];
        [FieldOffset(2912)] public fixed double acc_roll_alt_hist[28];
        [FieldOffset(3136)] public fixed double acc_pitch_alt_hist[28];
        [FieldOffset(3360)] public fixed double acc_spare_alt_hist[28];
        [FieldOffset(3584)] public fixed double mag_heading_hist[28];
        [FieldOffset(3808)] public fixed double mag_heading_alt_hist[28];
        [FieldOffset(4032)] public fixed double acc_x_hist[10];
        [FieldOffset(4112)] public fixed double acc_y_hist[10];
        [FieldOffset(4192)] public fixed double acc_z_hist[10];
        [FieldOffset(4272)] public double acc_x_avg;
        [FieldOffset(4280)] public double acc_y_avg;
        [FieldOffset(4288)] public double acc_z_avg;
        [FieldOffset(4296)] public double gyro_roll_rate_avg;
        [FieldOffset(4304)] public double gyro_pitch_rate_avg;
        [FieldOffset(4312)] public double gyro_yaw_rate_avg;
        [FieldOffset(4320)] public double acc_roll_rate;
        [FieldOffset(4328)] public double acc_pitch_rate;
        [FieldOffset(4336)] public double mag_heading_rate;
        [FieldOffset(4344)] public double gyro_roll_rate_alt_avg;
        [FieldOffset(4352)] public double gyro_pitch_rate_alt_avg;
        [FieldOffset(4360)] public double gyro_yaw_rate_alt_avg;
        [FieldOffset(4368)] public double acc_roll_alt_rate;
        [FieldOffset(4376)] public double acc_pitch_alt_rate;
        [FieldOffset(4384)] public double mag_heading_alt_rate;
        [FieldOffset(4392)] public double acc_roll_avg;
        [FieldOffset(4400)] public double acc_pitch_avg;
        [FieldOffset(4408)] public double mag_heading_avg;
        [FieldOffset(4416)] public double acc_roll_alt_avg;
        [FieldOffset(4424)] public double acc_pitch_alt_avg;
        [FieldOffset(4432)] public double mag_heading_alt_avg;
        [FieldOffset(4440)] public double loc_acc_x;
        [FieldOffset(4448)] public double loc_acc_y;
        [FieldOffset(4456)] public double loc_acc_z;
        [FieldOffset(4464)] public fixed byte reserved_7[48];
        [FieldOffset(4512)] public double acc_roll;
        [FieldOffset(4520)] public double acc_pitch;
        [FieldOffset(4528)] public double mag_heading;
        [FieldOffset(4536)] public double orient_roll;
        [FieldOffset(4544)] public double orient_pitch;
        [FieldOffset(4552)] public double orient_yaw;
        [FieldOffset(4560)] public double gyro_yaw_rate;
        [FieldOffset(4568)] public double gyro_pitch_rate;
        [FieldOffset(4576)] public double gyro_roll_rate;
        [FieldOffset(4584)] public double gyro_yaw_rate_alt;
        [FieldOffset(4592)] public double gyro_pitch_rate_alt;
        [FieldOffset(4600)] public double gyro_roll_rate_alt;
        [FieldOffset(4608)] public double acc_roll_alt;
        [FieldOffset(4616)] public double acc_pitch_alt;
        [FieldOffset(4624)] public double mag_heading_alt;
        [FieldOffset(4632)] public double orient_roll_alt;
        [FieldOffset(4640)] public double orient_pitch_alt;
        [FieldOffset(4648)] public double orient_yaw_alt;
        [FieldOffset(4656)] public double euler_heading_abs;
        [FieldOffset(4664)] public double mag_heading_offset;
        [FieldOffset(4672)] public double mag_field_strength;
        [FieldOffset(4680)] public double mag_z_sign_limit;
        [FieldOffset(4688)] public double gyro_rate_norm;
        [FieldOffset(4696)] public fixed double handle_band_hi[6];
        [FieldOffset(4744)] public fixed double handle_band_lo[6];
        [FieldOffset(4792)] public fixed double handle_offset[6];
        [FieldOffset(4840)] public fixed byte reserved_8[3];
        [FieldOffset(4843)] public byte status_bits;
        [FieldOffset(4844)] public fixed byte gyro_still_count[6];
        [FieldOffset(4850)] public byte euler_alt_frame;
        [FieldOffset(4851)] public fixed byte reserved_9[5];
        [FieldOffset(4856)] public double acc_x;
        [FieldOffset(4864)] public double acc_y;
        [FieldOffset(4872)] public double acc_z;
        [FieldOffset(4880)] public double mag_x;
        [FieldOffset(4888)] public double mag_y;
        [FieldOffset(4896)] public double mag_z;
        [FieldOffset(4904)] public fixed byte reserved_10[168];
        [FieldOffset(5072)] public sbyte comp_still_count;
        [FieldOffset(5073)] public sbyte comp_rest_count;

        /// <summary>The axis block k (0 to 5), by reference.</summary>
        public static ref GyroAxisBlock Axis(ref TrackerState s, int k)
        {
            switch (k)
            {
                case 0: return ref s.gyro_axis0;
                case 1: return ref s.gyro_axis1;
                case 2: return ref s.gyro_axis2;
                case 3: return ref s.gyro_axis3;
                case 4: return ref s.gyro_axis4;
                case 5: return ref s.gyro_axis5;
                default: throw new ArgumentOutOfRangeException(nameof(k), "axis blocks are 0 to 5");
            }
        }
    }

    /// <summary>The nine exports, cdecl (orvomath.dll on Windows, liborvomath.so on Linux).</summary>
    public static class NativeMethods
    {
        public const string Library = "orvomath";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr All_Calc_Orvo(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Gyro_Calc(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Acc_Calc(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Mag_Calc(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Mz_Calc(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Comp_Calc(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Handle_Calc(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void Euler_Conv(ref TrackerState state);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr Locate_Calc(ref TrackerState state);
    }

    /// <summary>The orientation after a sample: radians (primary frame, x forward,
    /// y right, z down), linear acceleration in g.</summary>
    public struct Attitude
    {
        public double Roll, Pitch, Yaw, HeadingAbs;
        public double LocAccX, LocAccY, LocAccZ;
    }

    /// <summary>One device through Orvomath, as a device driver runs it. Set the
    /// settings, then call Update once per sample of 1/125 s: gyroscope in deg/s
    /// (turned into the record's increments through an ideal converter at the
    /// GyroOffset zero level, so offset learning acts on what bias remains),
    /// accelerometer in g (a level device reads 0, 0, -1), magnetometer in any
    /// unit. The first AlignSamples samples run with the gyroscope off, taking the
    /// attitude from gravity and the field.</summary>
    public sealed class Tracker
    {
        public TrackerState State;
        public long Samples { get; private set; }
        public int AlignSamples = 10;
        public uint CalcOptions = Codes.OptMag | Codes.OptAcc | Codes.OptGyro | Codes.OptHandle;
        private readonly double accOffsetZ, accScaleZ;
        private readonly double[] zero = new double[3];
        private readonly double[] sensitivity = new double[3];

        /// <summary>modeCode 222, 223, 511 or 1023; gyroSensitivity in thousandths of an
        /// offset unit per deg/s; gyroOffset the zero level in offset units.</summary>
        public Tracker(int modeCode = Codes.Mode1023, double compGain = 0.05, double rateToleranceDeg = 0.5,
                       double magInclinationDeg = 64.0, double gyroSensitivity = 5.0, double gyroOffset = 2.0,
                       double gyroDeadband = 0.0, double accOffsetZ = 512.0, double accScaleZ = 256.0)
        {
            if (modeCode != Codes.Mode222 && modeCode != Codes.Mode223 && modeCode != Codes.Mode511 &&
                modeCode != Codes.Mode1023)
                throw new ArgumentOutOfRangeException(nameof(modeCode), "expected 222, 223, 511 or 1023");
            if (!(gyroSensitivity > 0.0 && gyroSensitivity <= 1000.0))
                throw new ArgumentOutOfRangeException(nameof(gyroSensitivity), "expected above 0, up to 1000");
            State.mode_code = modeCode;
            State.comp_gain = compGain;
            State.rate_tolerance_deg = rateToleranceDeg;
            State.mag_inclination_deg = magInclinationDeg;
            State.mag_z_sign_limit = -1.0;
            State.acc_offset_z = this.accOffsetZ = accOffsetZ;
            State.acc_scale_z = this.accScaleZ = accScaleZ;
            unsafe
            {
                fixed (TrackerState* s = &State)
                {
                    for (int i = 0; i < 3; ++i)
                    {
                        s->gyro_sensitivity[i] = gyroSensitivity;
                        s->gyro_offset[i] = gyroOffset;
                        s->gyro_deadband[i] = gyroDeadband;
                        zero[i] = gyroOffset;
                        sensitivity[i] = gyroSensitivity;
                    }
                }
            }
        }

        /// <summary>One sample; each argument three numbers, x, y, z. A reading that is
        /// not finite throws ArgumentException and leaves the tracker as it was.</summary>
        public Attitude Update(double[] gyroDps, double[] accG, double[] mag)
        {
            Check(gyroDps, nameof(gyroDps));
            Check(accG, nameof(accG));
            Check(mag, nameof(mag));
            unsafe
            {
                fixed (TrackerState* s = &State)
                {
                    for (int i = 0; i < 3; ++i)
                    {
                        GyroAxisBlock* axis = &s->gyro_axis0 + i;
                        double reading = zero[i] - sensitivity[i] / 1000.0 * gyroDps[i];
                        double incr = (s->gyro_offset[i] - reading) * Math.PI / (22.5 * s->gyro_sensitivity[i]);
                        axis->gyro_incr = incr;
                        // The sign reference is the increment itself; the first
                        // accumulator sums the angle turned since the library cleared it.
                        axis->gyro_sign_ref = incr;
                        axis->gyro_accum[0] += incr;
                    }
                }
            }
            State.acc_x = accG[0];
            State.acc_y = accG[1];
            State.acc_z = accG[2];
            State.acc_raw_z = accOffsetZ + accG[2] * accScaleZ;
            State.mag_x = mag[0];
            State.mag_y = mag[1];
            if (State.mode_code != Codes.Mode222 && State.mode_code != Codes.Mode223) State.mag_z = mag[2];
            State.calc_options = Samples < AlignSamples ? CalcOptions & ~Codes.OptGyro : CalcOptions;
            NativeMethods.All_Calc_Orvo(ref State);
            ++Samples;
            return Current;
        }

        /// <summary>The attitude the last sample left.</summary>
        public Attitude Current
        {
            get
            {
                return new Attitude {
                    Roll = State.orient_roll, Pitch = State.orient_pitch, Yaw = State.orient_yaw,
                    HeadingAbs = State.euler_heading_abs, LocAccX = State.loc_acc_x, LocAccY = State.loc_acc_y,
                    LocAccZ = State.loc_acc_z
                };
            }
        }

        private static void Check(double[] v, string name)
        {
            if (v == null || v.Length != 3) throw new ArgumentException("expected three numbers, x, y, z", name);
            for (int i = 0; i < 3; ++i)
                if (double.IsNaN(v[i]) || double.IsInfinity(v[i]))
                    throw new ArgumentException("every reading must be finite", name);
        }
    }
}
