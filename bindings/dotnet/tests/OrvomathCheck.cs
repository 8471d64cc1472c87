// Checks of Orvomath.cs, built with it:
//   OrvomathCheck layout        the record's layout as record_layout prints it
//   OrvomathCheck demo          examples/demo.c through the binding, the same output
//   OrvomathCheck track INPUT   Tracker over the samples of INPUT (hex doubles,
//                               nine a line: gyro, acc, mag), the outputs as hex
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using Orvomath;

static class OrvomathCheck
{
    static string Kind(FieldInfo f, out int elementSize)
    {
        Type t = f.FieldType;
        var fixedBuffer = f.GetCustomAttribute<FixedBufferAttribute>();
        if (fixedBuffer != null) t = fixedBuffer.ElementType;
        elementSize = Marshal.SizeOf(t);
        if (f.Name.StartsWith("reserved_")) return "reserved";
        if (t == typeof(double)) return "double";
        if (t == typeof(int)) return "int32";
        if (t == typeof(uint)) return "uint32";
        if (t == typeof(sbyte)) return "int8";
        if (t == typeof(byte)) return "uint8";
        return "?" + t.Name;
    }

    static IEnumerable<FieldInfo> Fields(Type t)
    {
        var fields = new List<FieldInfo>(t.GetFields(BindingFlags.Public | BindingFlags.Instance));
        fields.Sort((a, b) => Marshal.OffsetOf(t, a.Name).ToInt64().CompareTo(Marshal.OffsetOf(t, b.Name).ToInt64()));
        return fields;
    }

    static void Layout()
    {
        foreach (FieldInfo f in Fields(typeof(TrackerState)))
        {
            long offset = Marshal.OffsetOf(typeof(TrackerState), f.Name).ToInt64();
            if (f.FieldType == typeof(GyroAxisBlock))
            {
                string block = "gyro_axis[" + f.Name.Substring("gyro_axis".Length) + "].";
                foreach (FieldInfo b in Fields(typeof(GyroAxisBlock)))
                    Print(block + b.Name, offset + Marshal.OffsetOf(typeof(GyroAxisBlock), b.Name).ToInt64(), b);
                continue;
            }
            Print(f.Name, offset, f);
        }
        Console.Write("sizeof " + Marshal.SizeOf(typeof(TrackerState)) + "\n");
    }

    static void Print(string name, long offset, FieldInfo f)
    {
        int elementSize;
        string kind = Kind(f, out elementSize);
        var fixedBuffer = f.GetCustomAttribute<FixedBufferAttribute>();
        long size = fixedBuffer != null ? (long)fixedBuffer.Length * elementSize : Marshal.SizeOf(f.FieldType);
        Console.Write(name + " " + offset + " " + size + " " + kind + "\n");
    }

    static string Fixed(double v, int width, int decimals)
    {
        return v.ToString("F" + decimals, System.Globalization.CultureInfo.InvariantCulture).PadLeft(width);
    }

    // examples/demo.c, line for line.
    static unsafe void Demo()
    {
        var s = new TrackerState();
        double rate = 20.0 * 3.14159265358979 / 180.0;
        s.mode_code = Codes.Mode1023;
        s.calc_options = Codes.OptMag | Codes.OptAcc | Codes.OptGyro;
        s.comp_gain = 0.05;
        s.rate_tolerance_deg = 1.0;
        s.mag_inclination_deg = 60.0;
        for (int i = 0; i < 3; ++i)
        {
            s.gyro_sensitivity[i] = 2.0;
            s.gyro_offset[i] = 2.0;
        }
        s.acc_scale_z = 1.0;
        Console.Write("  t[s]  roll[deg] pitch[deg]   yaw[deg]\n");
        for (int n = 0; n < 5 * 125; ++n)
        {
            double t = n / 125.0;
            double yaw = t < 3.0 ? rate * t : rate * 3.0;
            double fieldX = 0.5 * Math.Cos(-yaw), fieldY = 0.5 * Math.Sin(-yaw);
            TrackerState.Axis(ref s, 0).gyro_incr = 0.0;
            TrackerState.Axis(ref s, 1).gyro_incr = 0.0;
            TrackerState.Axis(ref s, 2).gyro_incr = t < 3.0 ? rate / 125.0 : 0.0;
            s.acc_x = 0.0;
            s.acc_y = 0.0;
            s.acc_z = -1.0;
            s.mag_x = fieldX;
            s.mag_y = fieldY;
            s.mag_z = 0.866;
            if (NativeMethods.All_Calc_Orvo(ref s) == IntPtr.Zero) throw new Exception("All_Calc_Orvo gave null");
            if (n % 62 == 0)
                Console.Write(Fixed(t, 6, 2) + " " + Fixed(s.orient_roll * 57.29578, 10, 3) + " " +
                              Fixed(s.orient_pitch * 57.29578, 10, 3) + " " + Fixed(s.orient_yaw * 57.29578, 10, 3) + "\n");
        }
    }

    static double FromHex(string h) { return BitConverter.Int64BitsToDouble(Convert.ToInt64(h, 16)); }
    static string Hex(double v) { return BitConverter.DoubleToInt64Bits(v).ToString("x16"); }

    static unsafe void Track(string input)
    {
        var tracker = new Tracker();
        foreach (string line in File.ReadLines(input))
        {
            string[] f = line.Split(' ');
            var v = new double[9];
            for (int i = 0; i < 9; ++i) v[i] = FromHex(f[i]);
            Attitude a = tracker.Update(new[] {v[0], v[1], v[2]}, new[] {v[3], v[4], v[5]}, new[] {v[6], v[7], v[8]});
            fixed (TrackerState* s = &tracker.State)
            {
                Console.Write(Hex(a.Roll) + " " + Hex(a.Pitch) + " " + Hex(a.Yaw) + " " + Hex(a.HeadingAbs) + " " +
                              Hex(a.LocAccX) + " " + Hex(a.LocAccY) + " " + Hex(a.LocAccZ) + " " +
                              Hex(s->gyro_offset[0]) + " " + Hex(s->gyro_offset[1]) + " " + Hex(s->gyro_offset[2]) + "\n");
            }
        }
        // A reading that is not finite is refused and changes nothing.
        var before = tracker.State;
        try
        {
            tracker.Update(new[] {double.NaN, 0, 0}, new[] {0.0, 0, -1}, new[] {20.0, 0, 40});
            throw new Exception("a NaN reading was taken");
        }
        catch (ArgumentException)
        {
        }
        if (!Same(before, tracker.State)) throw new Exception("a refused reading changed the record");
    }

    static unsafe bool Same(TrackerState a, TrackerState b)
    {
        byte* pa = (byte*)&a, pb = (byte*)&b;
        for (int i = 0; i < sizeof(TrackerState); ++i)
            if (pa[i] != pb[i]) return false;
        return true;
    }

    static int Main(string[] args)
    {
        if (args.Length == 1 && args[0] == "layout") Layout();
        else if (args.Length == 1 && args[0] == "demo") Demo();
        else if (args.Length == 2 && args[0] == "track") Track(args[1]);
        else
        {
            Console.Error.WriteLine("usage: OrvomathCheck layout | demo | track INPUT");
            return 2;
        }
        return 0;
    }
}
