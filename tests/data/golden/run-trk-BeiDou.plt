#!/usr/local/bin/gnuplot
set term wxt size 1400,800
set size 1,1
set title 'Tracked BeiDou Satellites' font ',18'
set xlabel 'GPS TOW [s]' font ',13'
set ylabel 'CNo [dB-Hz]' font ',13'
set grid
set mxtics 5
set ytics 5
set mytics 5
set yrange [0:62]
set key title 'Satellite ID / Band'
set datafile separator ','
set key autotitle columnhead
set key outside
set label 'File: ./run.qbp' at graph 0, graph -0.06
plot for [col=178:249] 'run-trk.csv' u 2:col with lines
pause mouse keypress 'Press ENTER to quit gnuplot'
