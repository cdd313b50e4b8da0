<?php
class A extends B {
 var $a = array(1, 2), $b;
 function &f($x = array(), $y = "a,b") { include ("x.php"); }
}
require_once dirname(__FILE__) . "/y.php" ?>
