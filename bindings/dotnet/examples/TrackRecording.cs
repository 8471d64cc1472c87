// A sensor log through Orvomath.cs, one library sample per row, and the
// attitude at its end:
//   TrackRecording LOG.csv   (time, gyroscope x y z deg/s, accelerometer x y z g,
//                             magnetometer x y z; a first line naming the columns)
// The shipped recording (data/sensor_data.csv) has z up: y and z are turned
// round into the library's axes, x forward, y right, z down.
using System;
using System.Globalization;
using System.IO;

static class TrackRecording
{
    static int Main(string[] args)
    {
        if (args.Length != 1)
        {
            Console.Error.WriteLine("usage: TrackRecording LOG.csv");
            return 2;
        }
        var tracker = new Orvomath.Tracker();
        var attitude = new Orvomath.Attitude();
        double[] signs = {1, -1, -1};
        foreach (string line in File.ReadLines(args[0]))
        {
            string[] f = line.Split(',');
            double first;
            if (f.Length != 10 || !double.TryParse(f[0], NumberStyles.Float, CultureInfo.InvariantCulture, out first))
                continue;  // the header
            var v = new double[9];
            for (int i = 0; i < 9; ++i)
                v[i] = double.Parse(f[i + 1], CultureInfo.InvariantCulture) * signs[i % 3];
            attitude = tracker.Update(new[] {v[0], v[1], v[2]}, new[] {v[3], v[4], v[5]}, new[] {v[6], v[7], v[8]});
        }
        double deg = 180.0 / Math.PI;
        Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                                        "{0} samples, final roll {1:F2}, pitch {2:F2}, yaw {3:F2} deg", tracker.Samples,
                                        attitude.Roll * deg, attitude.Pitch * deg, attitude.Yaw * deg));
        return 0;
    }
}
