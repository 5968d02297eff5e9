# The benchmark's medians as one chart: milliseconds per frame against the number of bodies,
# the 60 Hz budget as a line and the largest N whose frame fits it marked. scripts/bench.sh
# runs it on the table that swarm-bench --data writes, with the variables
#   data, out (file names), machine (a line on what it ran on), budget (ms), largest (N, or 0)
#   and framed (at how many N both Update and Draw ran)
set terminal svg size 1000,640 fixed enhanced font 'Helvetica,14' background rgb 'white'
set output out
set datafile missing '-'

set title "swarm-bench: median time per frame\n{/*0.75 ".machine."}"
set xlabel 'N (bodies in the world)'
set ylabel 'milliseconds per frame'
set xrange [0:*]
set yrange [0:*]
set xtics 200
set grid lc rgb '#d8d8d8'
set key below maxcols 3 width 2 spacing 1.3

if (largest > 0) {
    stats data using ($1 == largest ? $6 : 1/0) nooutput
    set arrow 1 from largest, graph 0 to largest, graph 1 nohead dt 3 lw 1.5 lc rgb '#2a7a2a'
    set label 1 sprintf("largest N that fits: %d (%.1f ms)", largest, STATS_max) \
        at largest, budget offset 1, 1.1 left textcolor rgb '#2a7a2a'
} else {
    if (framed > 0) {
        set label 1 'no N measured fits the budget' at graph 0.98, first budget \
            offset 0, 1.1 right textcolor rgb '#b03030'
    }
}

# The floors dashed in their measured case's colour: they ran at fewer N, joined across.
plot budget title sprintf('budget %.1f ms (60 frames a second)', budget) \
        with lines dt 2 lw 2 lc rgb '#b03030', \
     data using 1:6 title 'frame = Update + Draw' with linespoints lw 3 pt 7 ps 0.8 lc rgb '#222222', \
     data using 1:2 title 'Update (the sketch)' with linespoints lw 2 pt 7 ps 0.7 lc rgb '#1f5fbf', \
     data using 1:3 title 'RawEngine (Box2D alone)' with linespoints lw 2 dt 4 pt 6 lc rgb '#1f5fbf', \
     data using 1:4 title 'Draw (the sketch)' with linespoints lw 2 pt 5 ps 0.7 lc rgb '#d08a00', \
     data using 1:5 title 'DrawFloor (one call per kind)' with linespoints lw 2 dt 4 pt 4 lc rgb '#d08a00', \
     data using ($1 == largest ? $1 : 1/0):6 notitle with points pt 6 ps 2.5 lw 2 lc rgb '#2a7a2a'
