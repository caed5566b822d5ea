#!/usr/local/bin/gnuplot
set term wxt size 1000, 800
set size ratio -1
set title 'GNSS Baseline Trajectory' font ',18'
set xlabel 'West - East [m]' font ',13'
set ylabel 'South - North [m]' font ',13'
set grid
set mxtics 5
set mytics 5
#set xrange [-5:5]
#set yrange [-5:5]
set label 'Base' front center at 0,0 offset 0,0.8
set label 'Red  - SPS' at graph 0.03, graph 0.19
set label 'Purple - SBAS' at graph 0.03, graph 0.16
set label 'Cyan - DGPS' at graph 0.03, graph 0.13
set label 'Blue - RTK Float' at graph 0.03, graph 0.10
set label 'Green - RTK Fixed' at graph 0.03, graph 0.07
set label 'Black - DR' at graph 0.03, graph 0.04
set label 'File: ./run.qbp' at graph 0, graph -0.06
plot '-' title 'Base' with points pt 1 ps 2 lc 'red', \
     '-' title 'Baseline Mode' with lines lc rgb var
0 0
e
4.0000 3.0000 0x0000FF
40.0000 30.0000 0x00FF00
e
pause mouse keypress 'Press ENTER to quit gnuplot'
