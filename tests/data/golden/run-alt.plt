#!/usr/local/bin/gnuplot
set term wxt size 1400,800
set size 1,1
set title 'Altitude' font ',18'
set xlabel 'GPS TOW [s]' font ',13'
set ylabel 'Altitude (Ellipsoid) [m]' font ',13'
set grid
set mxtics 5
set mytics 5
set label 'Red - SPS' at graph 0.03, graph 0.19
set label 'Purple - SBAS' at graph 0.03, graph 0.16
set label 'Cyan - DGPS' at graph 0.03, graph 0.13
set label 'Blue - RTK Float' at graph 0.03, graph 0.10
set label 'Green - RTK Fixed' at graph 0.03, graph 0.07
set label 'Black - DR' at graph 0.03, graph 0.04
set label 'File: ./run.qbp' at graph 0, graph -0.06
plot '-' u 1:2:3 title 'Position Mode' with lines lc rgb var
100.000 500.000 0xFF0000
101.000 500.500 0x0000FF
102.000 501.000 0x00FF00
103.000 501.500 0x000000
e
pause mouse keypress 'Press ENTER to quit gnuplot'
