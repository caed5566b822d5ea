#!/usr/local/bin/gnuplot
set term wxt size 1000, 800
set size ratio -1
set title 'GNSS Trajectory' font ',18'
set xlabel 'West - East [m]' font ',13'
set ylabel 'South - North [m]' font ',13'
set grid
set mxtics 5
set mytics 5
#set xrange [-5:5]
#set yrange [-5:5]
set label 'Start' front center at 0,0 offset 0,0.8
set label 'Red  - SPS' at graph 0.03, graph 0.19
set label 'Purple - SBAS' at graph 0.03, graph 0.16
set label 'Cyan - DGPS' at graph 0.03, graph 0.13
set label 'Blue - RTK Float' at graph 0.03, graph 0.10
set label 'Green - RTK Fixed' at graph 0.03, graph 0.07
set label 'Black - DR' at graph 0.03, graph 0.04
set label 'File: ./run.qbp' at graph 0, graph -0.06
plot '-' title 'Position Mode' with lines lc rgb var
0.0000 0.0000 0xFF0000
0.0000 11.1195 0x0000FF
7.4404 22.2390 0x00FF00
14.8807 33.3585 0x000000
e
pause mouse keypress 'Press ENTER to quit gnuplot'
